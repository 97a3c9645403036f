#include "model/edit/import.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <optional>
#include <ranges>
#include <span>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "base/parallel.h"
#include "geom/polygon.h"
#include "geom/ring.h"
#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/edit/arguments.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/vertex_welder.h"
#include "model/edit/welded_points.h"
#include "model/topology/coplanar.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Positions are not welded yet when they are counted, so more of them are let in than a container holds vertices.
constexpr std::size_t kMaxImportPositions = 4 * kMaxEntitiesPerKind;

using Key = WeldedPoints::Key;
using Indices = std::span<const std::uint32_t>;

ModelError too_many_entities() { return ModelError::limit_exceeded("entities per collection"); }

FaceFate fate_of(const FaceOutcome& outcome) {
  if (outcome) return FaceFate::Made;
  return outcome.error().kind == ModelError::Kind::NotPlanar ? FaceFate::NotPlanar : FaceFate::Skipped;
}

/// Which positions a face or an edge names.
ModelResult<std::vector<bool>> used_positions(const IndexedMesh& mesh) {
  std::vector<bool> used(mesh.positions.size());
  const auto mark = [&](Indices indices) -> ModelResult<> {
    for (const std::uint32_t index : indices) {
      if (index >= used.size()) return fail(ModelError::invalid_model("import: vertex index out of range"));
      used[index] = true;
    }
    return {};
  };
  for (const IndexedFace& face : mesh.faces) {
    QM_TRY(mark(face.outer));
    for (const Indices hole : face.holes) QM_TRY(mark(hole));
  }
  for (const IndexedEdge& edge : mesh.edges) QM_TRY(mark(std::array{edge.a, edge.b}));
  return used;
}

/// Whether an error speaks of one face or edge, which is then skipped, and not of the import as a whole.
bool only_skips(const ModelError& error) {
  using enum ModelError::Kind;
  return error.kind == NonFinite || error.kind == OutOfRange || error.kind == ZeroLengthEdge ||
         error.kind == NotPlanar || error.kind == Degenerate;
}

/// A loop of welded points. The two lists run in step.
struct Ring {
  std::vector<Key> keys;
  std::vector<Vec3> points;

  void reverse() {
    std::ranges::reverse(keys);
    std::ranges::reverse(points);
  }

  std::pair<Key, Key> side(std::size_t i) const { return {keys[i], keys[(i + 1) % keys.size()]}; }
};

/// A face of the mesh after welding.
struct Polygon {
  /// The outer one first.
  std::vector<Ring> rings;
  Plane plane;

  bool is_triangle() const { return rings.size() == 1 && rings[0].keys.size() == 3; }

  bool repeats_a_side() const {
    std::vector<std::pair<Key, Key>> sides;
    for (const Ring& ring : rings) {
      for (std::size_t i = 0; i < ring.keys.size(); ++i) {
        const auto [a, b] = ring.side(i);
        sides.emplace_back(std::minmax(a, b));
      }
    }
    std::ranges::sort(sides);
    return std::ranges::adjacent_find(sides) != sides.end();
  }

  bool is_valid() const {
    if (is_triangle()) return polygon_area(rings[0].points) > kMinFaceArea;
    std::vector<LoopCorners> loops;
    for (const Ring& ring : rings) {
      // The check only asks which corners are the same, and keys tell that as well as ids.
      loops.push_back({std::vector<VertexId>(ring.keys.begin(), ring.keys.end()), ring.points});
    }
    return validate_face_loops(plane, loops).has_value();
  }
};

/// The plane of a face's corners as the mesh gives them, before welding.
ModelResult<Plane> plane_as_given(std::span<const Vec3> outline, HoleLoops holes) {
  const std::optional<Plane> plane = polygon_normal(outline);
  if (!plane) return fail(ModelError::degenerate("face outline"));
  if (!polygon_lies_in_plane(outline, holes, *plane)) return fail(ModelError::not_planar());
  return *plane;
}

/// Gives a welded polygon its plane, turning the rings that run the wrong way, and checks that it is flat and uses no
/// side twice. `given` is its plane before welding. Answers whether a ring was turned.
ModelResult<bool> settle_polygon(Polygon& polygon, const Plane& given) {
  Ring& outer = polygon.rings.front();
  if (outer.keys.size() < 3) return fail(ModelError::degenerate("loop shorter than 3 edges"));

  bool turned = false;
  std::optional<Vec3> normal = vec3_normalize_checked(polygon_area_vector(outer.points));
  if (!normal) return fail(ModelError::degenerate("zero-area face"));
  // Welding can turn a sliver over.
  if (dot(*normal, given.normal) < 0) {
    outer.reverse();
    normal = -*normal;
    turned = true;
  }
  const std::optional<Plane> plane = plane_from_point_normal(mean_point(outer.points), *normal);
  if (!plane) return fail(ModelError::degenerate("face plane"));
  polygon.plane = *plane;

  for (Ring& ring : polygon.rings) {
    if (&ring != &outer && dot(polygon_area_vector(ring.points), plane->normal) > 0) {
      ring.reverse();
      turned = true;
    }
    if (!polygon_lies_in_plane(ring.points, {}, *plane)) return fail(ModelError::not_planar());
  }
  if (!polygon.is_triangle() && polygon.repeats_a_side()) {
    return fail(ModelError::degenerate("loop uses an edge twice"));
  }
  return turned;
}

/// A face of the mesh welded, and whether it makes a valid face.
struct WeldedFace {
  ModelResult<> welded;
  Polygon polygon;
  bool is_valid = false;
};

/// The parts of a mesh that an import reads. Its faces are handed over a run at a time; `whole` holds all of them
/// unless the container has no edges, which a face could meet.
struct MeshParts {
  std::span<const Vec3> positions;
  std::size_t face_count = 0;
  FaceRuns faces;
  std::span<const IndexedEdge> edges;
  std::span<const IndexedFace> whole;
  /// When set, what became of each face is only marked here, and the result lists no faces.
  std::vector<FaceFate>* made = nullptr;
  /// The positions lie further apart than `kTolerance`, and the container has no vertices: none needs welding.
  bool positions_apart = false;
  Meeting meeting = Meeting::Anywhere;
};

/// The edges that an import has made, by their two points, each filed under its lower point: found without walking
/// a vertex's edges, in a list that follows the order of the points and so stays at hand while a mesh is placed row by
/// row.
class MadeEdges {
 public:
  MadeEdges() = default;
  /// For points `0` to `points - 1`, whose edges take ids above `last_id`.
  MadeEdges(std::size_t points, std::uint64_t last_id) : slots_(points), last_id_(last_id) {}

  void add(Key start, Key end, EdgeId edge) {
    const auto [low, high] = std::minmax(start, end);
    const std::uint64_t offset = edge.value - last_id_;
    QM_CHECK(edge.value > last_id_ && offset < kMaxOffset);
    const Link link{high, static_cast<std::uint32_t>(offset << 1 | (start == high ? 1 : 0))};
    Slot& slot = slots_[low];
    const auto free = std::ranges::find(slot, std::uint32_t{0}, &Link::code);
    if (free != slot.end()) {
      *free = link;
    } else {
      more_[low].push_back(link);
    }
  }

  /// The step from `a` to `b` over an edge that `add` was given.
  std::optional<EdgeUse> find(Key a, Key b) const {
    const auto [low, high] = std::minmax(a, b);
    const Slot& slot = slots_[low];
    for (const Link& link : slot) {
      if (link.code == 0) return std::nullopt;
      if (link.other == high) return use_of(link, a, low);
    }
    if (const auto found = more_.find(low); found != more_.end()) {
      for (const Link& link : found->second) {
        if (link.other == high) return use_of(link, a, low);
      }
    }
    return std::nullopt;
  }

 private:
  static constexpr std::uint64_t kMaxOffset = std::uint64_t{1} << 31;

  /// The higher point, and the edge's id above `last_id_` shifted up by one, with a low bit set when the edge starts
  /// at the higher point; 0 for none.
  struct Link {
    Key other = 0;
    std::uint32_t code = 0;
  };
  /// Most points of a mesh start no more than three of its edges; the others go to `more_`.
  using Slot = std::array<Link, 3>;

  EdgeUse use_of(const Link& link, Key from, Key low) const {
    const bool starts_high = (link.code & 1) != 0;
    return {EdgeId{last_id_ + (link.code >> 1)}, (from == low) == starts_high};
  }

  std::vector<Slot> slots_;
  std::unordered_map<Key, std::vector<Link>> more_;
  std::uint64_t last_id_ = 0;
};

/// One import. What stays clear of the geometry that was there is stored as it is; the rest is drawn afterwards.
class MeshImport {
 public:
  MeshImport(Entities& entities, const MeshParts& mesh, const std::vector<bool>& used)
      : entities_(entities),
        mesh_(mesh),
        points_(entities, mesh.positions_apart ? 0 : mesh.positions.size()),
        keys_(mesh.positions.size()),
        last_old_id_(entities.next_id) {
    QM_CHECK(mesh.whole.size() == mesh.face_count || entities.edges.empty());
    if (mesh.positions_apart) {
      for (std::size_t i = 0; i < keys_.size(); ++i) {
        if (used[i]) keys_[i] = points_.add_apart(mesh.positions[i]);
      }
    } else {
      insert_looking_ahead(
          points_, keys_.size(), [&](std::size_t i) { return mesh.positions[i]; },
          [&](std::size_t i) { return used[i]; },
          [&](std::size_t i, const VertexWelder::Lookup& lookup) {
            keys_[i] = points_.weld(mesh.positions[i], lookup);
            return true;
          });
    }
    made_edges_ = MadeEdges(points_.size(), last_old_id_);
  }

  ModelResult<MeshImportResult> run() && {
    // These look at the container while it holds nothing of the mesh.
    const std::vector<bool> face_meets = which_meet_old_edges(mesh_.whole);
    const std::vector<bool> edge_meets = which_meet_old_edges(mesh_.edges);

    if (mesh_.made) {
      mesh_.made->assign(mesh_.face_count, FaceFate::Skipped);
    } else {
      result_.faces.resize(mesh_.face_count);
    }
    result_.edges = LineEdges(mesh_.edges.size());
    QM_TRY(place_faces(face_meets));
    for (std::size_t i = 0; i < mesh_.edges.size(); ++i) QM_TRY(place_edge(i, edge_meets[i]));
    for (const std::size_t i : faces_to_draw_) QM_TRY(draw_face(i));
    for (const std::size_t i : edges_to_draw_) QM_TRY(draw_line(i));
    result_.general_count = faces_to_draw_.size() + edges_to_draw_.size();
    return std::move(result_);
  }

 private:
  /// Fills `ring` with the welded points of `indices`. Its lists keep their room, so that the next ring of a large
  /// import needs none.
  void weld_ring(Indices indices, Ring& ring) const {
    ring.keys.clear();
    ring.points.clear();
    ring.keys.reserve(indices.size());
    ring.points.reserve(indices.size());
    for (const std::uint32_t index : indices) ring.keys.push_back(keys_[index]);
    drop_ring_repeats(ring.keys);
    for (const Key key : ring.keys) ring.points.push_back(points_.position(key));
  }

  /// The outer ring, then those of the holes that have not collapsed, in place of what `rings` held.
  void weld_rings(const IndexedFace& face, std::vector<Ring>& rings) const {
    rings.resize(1 + face.holes.size());
    weld_ring(face.outer, rings.front());
    std::size_t kept = 1;
    for (const Indices hole : face.holes) {
      weld_ring(hole, rings[kept]);
      if (rings[kept].keys.size() >= 3) ++kept;
    }
    rings.resize(kept);
  }

  std::vector<Ring> welded_rings(const IndexedFace& face) const {
    std::vector<Ring> rings;
    weld_rings(face, rings);
    return rings;
  }

  /// The plane of the face as the mesh has it, before welding. `outline` is room for its corners.
  ModelResult<Plane> given_plane(const IndexedFace& face, std::vector<Vec3>& outline) const {
    outline.clear();
    for (const std::uint32_t index : face.outer) outline.push_back(mesh_.positions[index]);
    std::vector<std::vector<Vec3>> holes;
    for (const Indices hole : face.holes) holes.push_back(indexed_points(mesh_.positions, hole));
    return plane_as_given(outline, holes);
  }

  /// Welds a face of the mesh into `polygon`, whose lists are reused. Reads the mesh and the welded points alone, so
  /// faces can be welded side by side.
  ModelResult<> weld_polygon(const IndexedFace& face, Polygon& polygon, std::vector<Vec3>& outline) const {
    const Plane given = QM_TRY(given_plane(face, outline));
    weld_rings(face, polygon.rings);
    QM_TRY(settle_polygon(polygon, given));
    return {};
  }

  template <class Item>
  std::vector<bool> which_meet_old_edges(std::span<const Item> items) const {
    std::vector<bool> meets(items.size());
    if (entities_.edges.empty() || mesh_.meeting == Meeting::AtWeldedVertices) return meets;
    for (std::size_t i = 0; i < items.size(); ++i) meets[i] = meets_an_edge(items[i]);
    return meets;
  }

  bool meets_an_edge(const IndexedFace& face) const {
    for (const Ring& ring : welded_rings(face)) {
      for (std::size_t i = 0; i < ring.keys.size(); ++i) {
        const auto [a, b] = ring.side(i);
        if (crosses_existing_edges(a, b)) return true;
      }
    }
    return false;
  }

  bool meets_an_edge(const IndexedEdge& edge) const { return crosses_existing_edges(keys_[edge.a], keys_[edge.b]); }

  /// Whether a new edge between the points would cross, touch or run along an edge, other than at a shared end.
  bool crosses_existing_edges(Key a, Key b) const {
    if (find_key_use(a, b)) return false;
    const Vec3 p = points_.position(a);
    const Vec3 q = points_.position(b);
    const auto ends_at = [&](const Edge& edge, Key key) {
      return points_.vertex(key) && edge.touches(*points_.vertex(key));
    };
    const auto overlaps_from = [&](const Edge& edge, Key shared, const Vec3& free_end) {
      const Vec3 start = points_.position(shared);
      const Vec3 far_end = entities_.vertices.at(edge.other_end(*points_.vertex(shared))).position;
      return point_near_segment(far_end, p, q, kTolerance) || point_near_segment(free_end, start, far_end, kTolerance);
    };
    return std::ranges::any_of(index_query_segment(entities_, p, q), [&](EdgeId id) {
      const Edge& edge = entities_.edges.at(id);
      if (ends_at(edge, a)) return overlaps_from(edge, a, q);
      if (ends_at(edge, b)) return overlaps_from(edge, b, p);
      const Segment line = edge_points(entities_, id).value();
      return intersect_segments(p, q, line.a, line.b, kTolerance).has_value();
    });
  }

  /// The step from `a` to `b` over the oldest edge that joins their vertices. An edge that this import made is the
  /// only one between its ends, as it was made only where there was none.
  std::optional<EdgeUse> find_key_use(Key a, Key b) const {
    const std::optional<VertexId> from = points_.vertex(a);
    const std::optional<VertexId> to = points_.vertex(b);
    if (!from || !to) return std::nullopt;
    if (const std::optional<EdgeUse> made = made_edges_.find(a, b)) return made;
    // A vertex that this import made has no edges but those it made.
    if (from->value > last_old_id_ || to->value > last_old_id_) return std::nullopt;
    const std::optional<EdgeId> edge = edge_between(entities_, *from, *to);
    if (!edge) return std::nullopt;
    return use_from(entities_, *edge, *from);
  }

  /// The step from `a` to `b`, over a new edge if there is none.
  ModelResult<EdgeUse> ensure_key_edge(Key a, Key b) {
    if (const std::optional<EdgeUse> use = find_key_use(a, b)) return *use;
    if (entities_.edges.size() >= kMaxEntitiesPerKind) return fail(too_many_entities());
    const VertexId from = points_.make_vertex(a);
    const VertexId to = points_.make_vertex(b);
    const EdgeId edge = QM_TRY(add_edge_between(entities_, from, to));
    made_edges_.add(a, b, edge);
    return EdgeUse{edge};
  }

  std::optional<FaceId> find_face_on(const Ring& ring) {
    loop_.clear();
    for (std::size_t i = 0; i < ring.keys.size(); ++i) {
      const auto [a, b] = ring.side(i);
      const std::optional<EdgeUse> use = find_key_use(a, b);
      if (!use) return std::nullopt;
      loop_.push_back(*use);
    }
    return find_face_with_outer_edges(entities_, loop_);
  }

  /// Paints a face with the attributes of a polygon that doubles it and has this normal.
  void paint_doubled(FaceId id, const FaceAttrs& attrs, const Vec3& normal) {
    Face& face = entities_.faces.at_mut(id);
    merge_face_paint(face.attrs, attrs, dot(face.plane.normal, normal) < 0);
  }

  /// Right after `find_face_on` has looked at the polygon's outer ring, whose edges it found are taken from `loop_`.
  ModelResult<FaceId> store_face(const Polygon& polygon, const FaceAttrs& attrs) {
    const FaceId id = entities_.take_id<FaceId>();
    Face face{{}, {}, polygon.plane, attrs};
    for (const Ring& ring : polygon.rings) {
      const bool is_outer = face.outer.empty();
      Loop& loop = is_outer ? face.outer : face.inner.emplace_back();
      loop.reserve(ring.keys.size());
      for (std::size_t i = 0; i < ring.keys.size(); ++i) {
        const auto [a, b] = ring.side(i);
        if (is_outer && i < loop_.size()) {
          loop.push_back(loop_[i]);
        } else {
          loop.push_back(QM_TRY(ensure_key_edge(a, b)));
        }
      }
    }
    restore_face(entities_, id, std::move(face));
    return id;
  }

  /// Welds and checks a run of faces side by side, then places them in order, and so on.
  ModelResult<> place_faces(const std::vector<bool>& meets_old_edges) {
    constexpr std::size_t kBatchFaces = 8192;
    constexpr std::size_t kRunFaces = 256;
    std::vector<WeldedFace> batch(std::min(kBatchFaces, mesh_.face_count));
    for (std::size_t first = 0; first < mesh_.face_count; first += batch.size()) {
      const std::size_t count = std::min(batch.size(), mesh_.face_count - first);
      const std::span<const IndexedFace> faces = mesh_.faces(first, count);
      QM_CHECK(faces.size() == count);
      parallel_runs(count, kRunFaces, [&](std::size_t begin, std::size_t end) {
        std::vector<Vec3> outline;
        for (std::size_t i = begin; i < end; ++i) {
          WeldedFace& welded = batch[i];
          welded.welded = weld_polygon(faces[i], welded.polygon, outline);
          welded.is_valid = welded.welded && welded.polygon.is_valid();
        }
      });
      for (std::size_t i = 0; i < count; ++i) {
        QM_TRY(place_face(first + i, faces[i].attrs, !meets_old_edges.empty() && meets_old_edges[first + i], batch[i]));
      }
    }
    return {};
  }

  ModelResult<> place_face(std::size_t index, const FaceAttrs& attrs, bool meets_old_edges, const WeldedFace& welded) {
    const Polygon& polygon = welded.polygon;
    if (!welded.welded) {
      record(index, fail(welded.welded.error()));
    } else if (const std::optional<FaceId> doubled = find_face_on(polygon.rings.front())) {
      if (attrs.front_material || attrs.back_material) paint_doubled(*doubled, attrs, polygon.plane.normal);
      record(index, *doubled);
    } else if (!welded.is_valid) {
      record(index, fail(ModelError::degenerate("invalid face")));
    } else if (meets_old_edges) {
      faces_to_draw_.push_back(index);
    } else {
      record(index, QM_TRY(store_face(polygon, attrs)));
    }
    return {};
  }

  void record(std::size_t face, FaceOutcome outcome) {
    if (mesh_.made) {
      (*mesh_.made)[face] = fate_of(outcome);
    } else {
      result_.faces[face] = std::move(outcome);
    }
  }

  ModelResult<> place_edge(std::size_t index, bool meets_old_edges) {
    const IndexedEdge& line = mesh_.edges[index];
    const Key a = keys_[line.a];
    const Key b = keys_[line.b];
    if (distance(points_.position(a), points_.position(b)) <= kTolerance) return {};
    if (meets_old_edges) {
      edges_to_draw_.push_back(index);
      return {};
    }
    const EdgeId edge = QM_TRY(ensure_key_edge(a, b)).edge;
    entities_.edges.at_mut(edge).attrs = line.attrs;
    result_.edges.set(index, std::span(&edge, 1));
    return {};
  }

  ModelResult<> draw_face(std::size_t index) {
    const IndexedFace& face = mesh_.whole[index];
    std::vector<std::vector<Vec3>> loops;
    for (Ring& ring : welded_rings(face)) loops.push_back(std::move(ring.points));
    const FaceId last_old{entities_.next_id};
    const FaceOutcome drawn = add_face_outline(entities_, loops.front(), std::span(loops).subspan(1));
    if (!drawn && !only_skips(drawn.error())) return fail(drawn.error());

    if (drawn && *drawn > last_old) {
      entities_.faces.at_mut(*drawn).attrs = face.attrs;
    } else if (drawn) {
      paint_doubled(*drawn, face.attrs, polygon_area_vector(loops.front()));
    }
    record(index, drawn);
    return {};
  }

  ModelResult<> draw_line(std::size_t index) {
    const IndexedEdge& line = mesh_.edges[index];
    const auto drawn = add_segment(entities_, points_.position(keys_[line.a]), points_.position(keys_[line.b]));
    if (!drawn) return only_skips(drawn.error()) ? ModelResult<>() : fail(drawn.error());

    std::vector<EdgeId> edges;
    for (const EdgeUse& use : drawn->uses) edges.push_back(use.edge);
    for (const EdgeId edge : edges.size() == 1 ? edges : drawn->created)
      entities_.edges.at_mut(edge).attrs = line.attrs;
    result_.edges.set(index, edges);
    return {};
  }

  Entities& entities_;
  const MeshParts& mesh_;
  WeldedPoints points_;
  /// For each used position of the mesh.
  std::vector<Key> keys_;
  std::vector<std::size_t> faces_to_draw_;
  std::vector<std::size_t> edges_to_draw_;
  MeshImportResult result_;
  /// The last id handed out before the import: the vertices above it are the import's own.
  std::uint64_t last_old_id_;
  MadeEdges made_edges_;
  /// The steps along the outer ring of the face being placed over the edges that were there before it, up to the
  /// first that was not.
  Loop loop_;
};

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
  bool ring_of(const Loop& loop, Ring& ring) const {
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
  std::optional<Plane> face_plane(const Face& face, Polygon& polygon) const {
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
    const std::vector<FaceId> ids = source_.faces.ids();
    std::vector<Plane> planes(ids.size());
    std::atomic<bool> all_taken = true;
    parallel_runs(ids.size(), 256, [&](std::size_t begin, std::size_t end) {
      Polygon polygon;
      for (std::size_t i = begin; i < end && all_taken.load(std::memory_order_relaxed); ++i) {
        const std::optional<Plane> plane = face_plane(source_.faces.at(ids[i]), polygon);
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

}  // namespace

std::span<const EdgeId> LineEdges::operator[](std::size_t line) const {
  if (single_[line].value != 0) return {&single_[line], 1};
  const auto found = several_.find(line);
  return found == several_.end() ? std::span<const EdgeId>() : std::span<const EdgeId>(found->second);
}

void LineEdges::set(std::size_t line, std::span<const EdgeId> edges) {
  single_[line] = EdgeId{};
  if (!several_.empty()) several_.erase(line);
  if (edges.size() == 1) {
    single_[line] = edges.front();
  } else if (!edges.empty()) {
    several_[line].assign(edges.begin(), edges.end());
  }
}

ModelResult<> check_import_positions(const Entities& entities, std::size_t count) {
  if (entities.vertices.size() + count > kMaxImportPositions) return fail(too_many_entities());
  return {};
}

ModelResult<> check_import_faces(const Entities& entities, std::size_t count) {
  if (entities.faces.size() + count > kMaxEntitiesPerKind) return fail(too_many_entities());
  return {};
}

ModelResult<MeshImportResult> import_indexed_mesh(Entities& entities, const IndexedMesh& mesh, Meeting meeting) {
  QM_TRY(require_points(mesh.positions));
  const std::vector<bool> used = QM_TRY(used_positions(mesh));
  QM_TRY(check_import_faces(entities, mesh.faces.size()));
  QM_TRY(check_import_positions(entities, mesh.positions.size()));
  const std::span<const IndexedFace> faces(mesh.faces);
  const auto runs = [&](std::size_t first, std::size_t count) { return faces.subspan(first, count); };
  const MeshParts parts{mesh.positions, faces.size(), runs, mesh.edges, faces, nullptr, false, meeting};
  return run_edit(entities, [&] { return MeshImport(entities, parts, used).run(); });
}

ModelResult<FaceRunsResult> import_face_runs(Entities& entities, std::span<const Vec3> positions,
                                             std::size_t face_count, FaceRuns faces, std::span<const IndexedEdge> edges,
                                             const std::vector<bool>& used, Spacing spacing) {
  QM_CHECK(used.size() == positions.size());
  QM_TRY(require_points(positions));
  QM_TRY(check_import_faces(entities, face_count));
  QM_TRY(check_import_positions(entities, positions.size()));
  FaceRunsResult made;
  if (entities.edges.empty()) {
    const MeshParts parts{
        positions, face_count, faces, edges, {}, &made.faces, spacing == Spacing::Apart && entities.vertices.empty()};
    made.edges = QM_TRY(run_edit(entities, [&] { return MeshImport(entities, parts, used).run(); })).edges;
    return made;
  }
  // The faces could meet the edges that are there, so they are all looked at first.
  constexpr std::size_t kRunFaces = 8192;
  std::vector<IndexedFace> whole;
  whole.reserve(face_count);
  for (std::size_t first = 0; first < face_count; first += kRunFaces) {
    const std::span<const IndexedFace> run = faces(first, std::min(kRunFaces, face_count - first));
    whole.insert(whole.end(), run.begin(), run.end());
  }
  const std::span<const IndexedFace> all(whole);
  const auto runs = [&](std::size_t first, std::size_t count) { return all.subspan(first, count); };
  const MeshParts parts{positions, face_count, runs, edges, all};
  MeshImportResult added = QM_TRY(run_edit(entities, [&] { return MeshImport(entities, parts, used).run(); }));
  made.faces.reserve(added.faces.size());
  for (const FaceOutcome& face : added.faces) made.faces.push_back(fate_of(face));
  made.edges = std::move(added.edges);
  return made;
}

bool settle_as_imported(Entities& entities, const Vec3& offset, FunctionRef<FaceAttrs(const Face&)> face_attrs,
                        FunctionRef<EdgeAttrs(const Edge&)> edge_attrs) {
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
  entities.curves = {};
  entities.instances = {};
  entities.next_id = replay.last_id();
  entities.index = IndexSlot{};
  return true;
}

void merge_face_paint(FaceAttrs& target, const FaceAttrs& source, bool reversed) {
  const auto overlay = [reversed](auto& front, auto& back, const auto& source_front, const auto& source_back) {
    if (source_front) (reversed ? back : front) = source_front;
    if (source_back) (reversed ? front : back) = source_back;
  };
  overlay(target.front_material, target.back_material, source.front_material, source.back_material);
  if (!source.uv) return;
  FaceUv uv = target.uv.value_or({});
  overlay(uv.front, uv.back, source.uv->front, source.uv->back);
  target.uv = uv;
}

}  // namespace qm
