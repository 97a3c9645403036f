#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <ranges>
#include <span>
#include <tuple>
#include <utility>

#include "base/parallel.h"
#include "geom/ring.h"
#include "model/core/tolerances.h"
#include "model/edit/import.h"
#include "model/edit/vertex_welder.h"
#include "model/edit/welded_polygon.h"

namespace qm {
namespace {

/// Follows the import of a container's own faces and edges into a container of its own, without building anything:
/// the checks it would make, and the ids it would hand out, which must be those the records have.
class ImportReplay {
 public:
  /// The attributes are worked out as the walk reaches each record, so that the records are read once.
  ImportReplay(const Entities& source, const Vec3& offset, FunctionRef<FaceAttrs(const Face&)> face_attrs,
               FunctionRef<EdgeAttrs(const Edge&)> edge_attrs)
      : source_(source),
        offset_(offset),
        face_attrs_(face_attrs),
        edge_attrs_(edge_attrs),
        slots_(source.vertices.size() + source.edges.size() + source.faces.size() + 1) {}

  /// Whether the import would give the records as they are, apart from what `face_writes` and `edge_writes` hold.
  bool run() {
    if (!number_vertices() || !note_edge_ends() || !welds_nothing()) return false;
    const std::optional<std::vector<Plane>> planes = face_planes();
    return planes && hands_out_the_same_ids(*planes);
  }

  /// The faces whose plane or attributes the take-over changes, and what they become; in ascending id.
  std::vector<std::tuple<FaceId, Plane, FaceAttrs>>& face_writes() { return face_writes_; }
  /// The same for the edges, whose curve it also drops.
  std::vector<std::pair<EdgeId, EdgeAttrs>>& edge_writes() { return edge_writes_; }

  /// The last id that the import hands out.
  std::uint64_t last_id() const { return last_id_; }

  /// The position that the import gives the vertex.
  const Vec3& position(VertexId vertex) const { return positions_[index_of(vertex)]; }

 private:
  static constexpr std::uint32_t kNone = UINT32_MAX;

  /// Of an edge: how many faces it lists, and whether in ascending id.
  struct EdgeFaces {
    std::uint32_t count;
    bool in_order;
  };

  /// The place of an id among `slots_`, or none when no record of the container's faces and edges can have it.
  std::optional<std::size_t> slot(std::uint64_t id) const {
    return id > 0 && id < slots_.size() ? std::optional(static_cast<std::size_t>(id)) : std::nullopt;
  }

  std::uint32_t index_of(VertexId vertex) const {
    const std::optional<std::size_t> at = slot(vertex.value);
    return at ? vertex_index_[*at] : kNone;
  }

  /// Also keeps each vertex's list of edges, so that the last check needs no second walk over the records.
  bool number_vertices() {
    vertex_index_.assign(slots_.size(), kNone);
    positions_.reserve(source_.vertices.size());
    vertex_edges_.reserve(source_.vertices.size() + 1);
    edge_ids_.reserve(2 * source_.edges.size());
    vertex_edges_.push_back(0);
    for (const auto& [id, vertex] : source_.vertices) {
      const std::optional<std::size_t> at = slot(id.value);
      const Vec3 position = vertex.position + offset_;
      if (!at || !is_in_range(position)) return false;
      vertex_index_[*at] = static_cast<std::uint32_t>(positions_.size());
      positions_.push_back(position);
      edge_ids_.insert(edge_ids_.end(), vertex.edges.begin(), vertex.edges.end());
      vertex_edges_.push_back(edge_ids_.size());
    }
    return true;
  }

  /// Also keeps what the later walk over the edges asks of each record, its attributes among them, so that it needs
  /// the records no more.
  bool note_edge_ends() {
    ends_.assign(slots_.size(), {});
    links_.assign(slots_.size(), 0);
    edge_faces_.reserve(source_.edges.size());
    for (const auto& [id, edge] : source_.edges) {
      const std::optional<std::size_t> at = slot(id.value);
      if (!at || index_of(edge.v[0]) == kNone || index_of(edge.v[1]) == kNone || edge.v[0] == edge.v[1]) return false;
      ends_[*at] = edge.v;
      ++links_[edge.v[0].value];
      ++links_[edge.v[1].value];
      edge_faces_.push_back({static_cast<std::uint32_t>(edge.faces.size()), in_order<FaceId>(edge.faces)});
      EdgeAttrs attrs = edge_attrs_(edge);
      if (attrs != edge.attrs || edge.curve) edge_writes_.emplace_back(id, std::move(attrs));
    }
    return true;
  }

  /// Where a step over an edge of the container starts and ends; none for an edge that it lacks.
  std::optional<std::pair<VertexId, VertexId>> ends_of(EdgeUse use) const {
    const std::optional<std::size_t> at = slot(use.edge.value);
    if (!at || ends_[*at][0].value == 0) return std::nullopt;
    const auto [a, b] = ends_[*at];
    return use.reversed ? std::pair(b, a) : std::pair(a, b);
  }

  bool welds_nothing() const {
    VertexWelder welder(positions_.size());
    return insert_looking_ahead(
        welder, positions_.size(), [&](std::size_t i) { return positions_[i]; }, [](std::size_t) { return true; },
        [&](std::size_t i, const VertexWelder::Lookup& lookup) { return welder.insert(positions_[i], lookup) == i; });
  }

  /// The ring of a loop as the import welds it: its corners in order, from the start of its first step.
  bool ring_of(const Loop& loop, WeldedRing& ring) const {
    ring.keys.clear();
    ring.points.clear();
    for (const EdgeUse use : loop) {
      const auto ends = ends_of(use);
      const std::uint32_t index = ends ? index_of(ends->first) : kNone;
      if (index == kNone) return false;
      ring.keys.push_back(index);
      ring.points.push_back(positions_[index]);
    }
    const std::size_t corners = ring.keys.size();
    drop_ring_repeats(ring.keys);
    return ring.keys.size() == corners && corners >= 3;
  }

  /// The plane that the import gives a face, if it takes the face as it is.
  std::optional<Plane> face_plane(const Face& face, WeldedPolygon& polygon) const {
    polygon.rings.resize(1 + face.inner.size());
    if (!ring_of(face.outer, polygon.rings.front())) return std::nullopt;
    for (std::size_t i = 0; i < face.inner.size(); ++i) {
      if (!ring_of(face.inner[i], polygon.rings[i + 1])) return std::nullopt;
    }
    std::vector<std::vector<Vec3>> holes;
    for (std::size_t i = 1; i < polygon.rings.size(); ++i) holes.push_back(polygon.rings[i].points);
    const ModelResult<Plane> given = plane_as_given(polygon.rings.front().points, holes);
    if (!given) return std::nullopt;
    const ModelResult<bool> turned = settle_polygon(polygon, *given);
    if (!turned || *turned || !polygon.is_valid()) return std::nullopt;
    return polygon.plane;
  }

  /// Checked side by side, as the import checks its faces.
  std::optional<std::vector<Plane>> face_planes() const {
    // Gathered in one walk, where looking each id up would descend the store's tree once for every face.
    std::vector<const Face*> faces;
    faces.reserve(source_.faces.size());
    for (const auto& [id, face] : source_.faces) faces.push_back(&face);
    std::vector<Plane> planes(faces.size());
    std::atomic<bool> all_taken = true;
    parallel_runs(faces.size(), 256, [&](std::size_t begin, std::size_t end) {
      WeldedPolygon polygon;
      for (std::size_t i = begin; i < end && all_taken.load(std::memory_order_relaxed); ++i) {
        const std::optional<Plane> plane = face_plane(*faces[i], polygon);
        if (plane) {
          planes[i] = *plane;
        } else {
          all_taken = false;
        }
      }
    });
    if (!all_taken) return std::nullopt;
    return planes;
  }

  /// Whether the import has yet to hand out `id`; an id without a slot it never hands out.
  bool is_new(std::uint64_t id) const { return !slot(id) || slots_[id] == 0; }

  /// Takes the next id, which must be `id`.
  bool hand_out(std::uint64_t id) {
    if (id != ++last_id_) return false;
    slots_[id] = 1;
    return true;
  }

  /// Whether an edge that the import has made already joins the two vertices.
  bool joined_before(VertexId a, VertexId b) const {
    return std::ranges::any_of(source_.vertices.at(a).edges, [&](EdgeId id) {
      const auto ends = ends_of({id});
      return ends && !is_new(id.value) && (*ends == std::pair(a, b) || *ends == std::pair(b, a));
    });
  }

  /// The import's step from `a` to `b` over `edge`: a new edge with new ends where it has none yet.
  bool step(EdgeId edge, VertexId a, VertexId b, bool reversed) {
    if (!is_new(edge.value)) return true;
    if (reversed || (!is_new(a.value) && !is_new(b.value) && joined_before(a, b))) return false;
    return (!is_new(a.value) || hand_out(a.value)) && (!is_new(b.value) || hand_out(b.value)) && hand_out(edge.value);
  }

  bool steps_of(const Loop& loop) {
    if (loop.empty()) return false;
    const auto first = ends_of(loop.front());
    if (!first) return false;
    auto ends = *first;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const auto next = i + 1 < loop.size() ? ends_of(loop[i + 1]) : first;
      if (!next || ends.second != next->first) return false;
      if (!step(loop[i].edge, ends.first, ends.second, loop[i].reversed)) return false;
      ++links_[loop[i].edge.value];
      ends = *next;
    }
    return true;
  }

  /// Whether an earlier face has the outer edges of `face`, which the import would take for a repeat.
  bool repeats_a_face(FaceId id, const Face& face) const {
    const bool all_old = !face.outer.empty() && std::ranges::all_of(face.outer, [&](EdgeUse use) {
      return ends_of(use) && !is_new(use.edge.value);
    });
    if (!all_old) return false;
    const auto earlier = [&](FaceId other) { return other < id; };
    for (const FaceId other : source_.edges.at(face.outer.front().edge).faces | std::views::filter(earlier)) {
      const Face* found = source_.faces.get(other);
      if (found && found->outer.size() == face.outer.size() && std::ranges::all_of(found->outer, [&](EdgeUse use) {
            return std::ranges::any_of(face.outer, [&](EdgeUse mine) { return mine.edge == use.edge; });
          })) {
        return true;
      }
    }
    return false;
  }

  void note_face_attrs(FaceId id, const Face& face, const Plane& plane) {
    FaceAttrs attrs = face_attrs_(face);
    // Compared bit for bit, as a plane's d of -0 is written as such.
    const bool same_plane = std::memcmp(&plane, &face.plane, sizeof(Plane)) == 0;
    if (!same_plane || offset_ != Vec3{} || attrs != face.attrs) face_writes_.emplace_back(id, plane, std::move(attrs));
  }

  /// Whether a list of links runs in ascending id, as the import adds them.
  template <class Key>
  static bool in_order(std::span<const Key> links) {
    return std::ranges::adjacent_find(links, std::greater_equal{}) == links.end();
  }

  /// The same, and whether it holds as many as it should.
  template <class Key>
  static bool lists_in_order(std::span<const Key> links, std::uint32_t count) {
    return links.size() == count && in_order(links);
  }

  /// The faces, then the edges, in ascending id, each taking its ids as the import hands them out; every list in the
  /// order in which the import fills it.
  bool hands_out_the_same_ids(const std::vector<Plane>& planes) {
    std::size_t i = 0;
    for (const auto& [id, face] : source_.faces) {
      if (!slot(id.value) || repeats_a_face(id, face) || !hand_out(id.value)) return false;
      if (!steps_of(face.outer) || !std::ranges::all_of(face.inner, [&](const Loop& hole) { return steps_of(hole); }))
        return false;
      note_face_attrs(id, face, planes[i++]);
    }
    // From here on only the ids of the records are read, and what the first walks kept of them.
    i = 0;
    for (const auto& entry : source_.edges) {
      const EdgeId id = entry.first;
      const auto [a, b] = ends_[id.value];
      const EdgeFaces faces = edge_faces_[i++];
      if (!step(id, a, b, false) || !faces.in_order || faces.count != links_[id.value]) return false;
    }
    i = 0;
    return std::ranges::all_of(source_.vertices, [&](const auto& entry) {
      const VertexId id = entry.first;
      const std::span<const EdgeId> edges =
          std::span(edge_ids_).subspan(vertex_edges_[i], vertex_edges_[i + 1] - vertex_edges_[i]);
      ++i;
      const auto touches = [&](EdgeId edge) {
        const auto ends = ends_of({edge});
        return ends && (ends->first == id || ends->second == id);
      };
      return !is_new(id.value) && lists_in_order<EdgeId>(edges, links_[id.value]) &&
             std::ranges::all_of(edges, touches);
    });
  }

  const Entities& source_;
  Vec3 offset_;
  FunctionRef<FaceAttrs(const Face&)> face_attrs_;
  FunctionRef<EdgeAttrs(const Edge&)> edge_attrs_;
  std::vector<std::tuple<FaceId, Plane, FaceAttrs>> face_writes_;
  std::vector<std::pair<EdgeId, EdgeAttrs>> edge_writes_;
  /// For each id up to the number of vertices, edges and faces: whether the import has handed it out.
  std::vector<std::uint8_t> slots_;
  std::vector<std::uint32_t> vertex_index_;
  /// For each id that an edge has, the edge's ends.
  std::vector<std::array<VertexId, 2>> ends_;
  /// For each vertex, how many edges end there; for each edge, how many steps of faces run along it.
  std::vector<std::uint32_t> links_;
  std::vector<Vec3> positions_;
  /// The edges that the vertices list, one vertex after another in ascending id: those of the i-th vertex from
  /// `vertex_edges_[i]` to `vertex_edges_[i + 1]`.
  std::vector<EdgeId> edge_ids_;
  std::vector<std::size_t> vertex_edges_;
  /// Of each edge, in ascending id.
  std::vector<EdgeFaces> edge_faces_;
  std::uint64_t last_id_ = 0;
};

/// The attributes that change, in ascending id, for a container whose planes and curves stay as they are.
void rewrite_attrs(Entities& entities, FunctionRef<FaceAttrs(const Face&)> face_attrs,
                   FunctionRef<EdgeAttrs(const Edge&)> edge_attrs) {
  std::vector<std::pair<FaceId, FaceAttrs>> faces;
  for (const auto& [id, face] : entities.faces) {
    if (FaceAttrs attrs = face_attrs(face); attrs != face.attrs) faces.emplace_back(id, std::move(attrs));
  }
  std::vector<std::pair<EdgeId, EdgeAttrs>> edges;
  for (const auto& [id, edge] : entities.edges) {
    if (EdgeAttrs attrs = edge_attrs(edge); attrs != edge.attrs) edges.emplace_back(id, std::move(attrs));
  }
  for (auto& [id, attrs] : faces) entities.faces.at_mut(id).attrs = std::move(attrs);
  for (auto& [id, attrs] : edges) entities.edges.at_mut(id).attrs = std::move(attrs);
}

/// What the import leaves beside the records: no curves, no instances, no index, and its last id.
void settle_the_rest(Entities& entities, std::uint64_t last_id) {
  entities.curves = {};
  entities.instances = {};
  entities.next_id = last_id;
  entities.index = IndexSlot{};
}

}  // namespace

bool settle_as_imported(Entities& entities, const Vec3& offset, FunctionRef<FaceAttrs(const Face&)> face_attrs,
                        FunctionRef<EdgeAttrs(const Edge&)> edge_attrs, std::optional<Entities> as_built) {
  // Unchanged since an import that builds them again as they are, the records need no following: only their
  // attributes can come out otherwise, and no edge of such an import has a curve.
  if (as_built && offset == Vec3{} && settle_as_built(entities, *as_built)) {
    as_built.reset();
    rewrite_attrs(entities, face_attrs, edge_attrs);
    return true;
  }
  as_built.reset();

  ImportReplay replay(entities, offset, face_attrs, edge_attrs);
  if (!replay.run()) return false;

  if (offset != Vec3{}) {
    for (const VertexId id : entities.vertices.ids()) entities.vertices.at_mut(id).position = replay.position(id);
  }
  for (auto& [id, plane, attrs] : replay.face_writes()) {
    Face& written = entities.faces.at_mut(id);
    written.attrs = std::move(attrs);
    written.plane = plane;
  }
  for (auto& [id, attrs] : replay.edge_writes()) {
    Edge& written = entities.edges.at_mut(id);
    written.attrs = std::move(attrs);
    written.curve = std::nullopt;
  }
  settle_the_rest(entities, replay.last_id());
  return true;
}

bool settle_as_built(Entities& entities, const Entities& as_built) {
  if (!entities.shares_geometry_with(as_built)) return false;
  settle_the_rest(entities, as_built.next_id);
  return true;
}

}  // namespace qm
