#include "model/edit/import.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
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
#include "model/edit/welded_polygon.h"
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

/// A face of the mesh welded, and whether it makes a valid face.
struct WeldedFace {
  ModelResult<> welded;
  WeldedPolygon polygon;
  bool is_valid = false;
  /// Every corner stands where the mesh has it, none was dropped and no ring was turned.
  bool as_given = false;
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
      more_.emplace(pair_key(low, high), link.code);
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
    if (const auto found = more_.find(pair_key(low, high)); found != more_.end()) {
      return use_of({high, found->second}, a, low);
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
  /// Most points of a mesh start no more than three of its edges; the others go to `more_`, by both points, as the
  /// hub of a fan starts thousands.
  using Slot = std::array<Link, 3>;

  static std::uint64_t pair_key(Key low, Key high) { return std::uint64_t{low} << 32 | high; }

  EdgeUse use_of(const Link& link, Key from, Key low) const {
    const bool starts_high = (link.code & 1) != 0;
    return {EdgeId{last_id_ + (link.code >> 1)}, (from == low) == starts_high};
  }

  std::vector<Slot> slots_;
  std::unordered_map<std::uint64_t, std::uint32_t> more_;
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
        last_old_id_(entities.next_id),
        rebuilds_as_is_(entities.empty() && entities.curves.empty() && entities.next_id == 0 && !mesh.positions_apart) {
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
    result_.rebuilds_as_is = rebuilds_as_is_ && result_.general_count == 0;
    return std::move(result_);
  }

 private:
  /// Fills `ring` with the welded points of `indices`. Its lists keep their room, so that the next ring of a large
  /// import needs none.
  void weld_ring(Indices indices, WeldedRing& ring) const {
    ring.keys.clear();
    ring.points.clear();
    ring.keys.reserve(indices.size());
    ring.points.reserve(indices.size());
    for (const std::uint32_t index : indices) ring.keys.push_back(keys_[index]);
    drop_ring_repeats(ring.keys);
    for (const Key key : ring.keys) ring.points.push_back(points_.position(key));
  }

  /// The outer ring, then those of the holes that have not collapsed, in place of what `rings` held.
  void weld_rings(const IndexedFace& face, std::vector<WeldedRing>& rings) const {
    rings.resize(1 + face.holes.size());
    weld_ring(face.outer, rings.front());
    std::size_t kept = 1;
    for (const Indices hole : face.holes) {
      weld_ring(hole, rings[kept]);
      if (rings[kept].keys.size() >= 3) ++kept;
    }
    rings.resize(kept);
  }

  std::vector<WeldedRing> welded_rings(const IndexedFace& face) const {
    std::vector<WeldedRing> rings;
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

  /// Welds a face of the mesh into `polygon`, whose lists are reused, and answers whether it kept the face as given.
  /// Reads the mesh and the welded points alone, so faces can be welded side by side.
  ModelResult<bool> weld_polygon(const IndexedFace& face, WeldedPolygon& polygon, std::vector<Vec3>& outline) const {
    const Plane given = QM_TRY(given_plane(face, outline));
    weld_rings(face, polygon.rings);
    const bool kept = keeps_corners(face, polygon.rings);
    return !QM_TRY(settle_polygon(polygon, given)) && kept;
  }

  /// Whether the welded rings hold every corner of the face, each where the mesh has it to the bit.
  bool keeps_corners(const IndexedFace& face, std::span<const WeldedRing> rings) const {
    const auto same = [&](Indices given, const WeldedRing& ring) {
      if (ring.points.size() != given.size()) return false;
      for (std::size_t k = 0; k < given.size(); ++k) {
        if (std::memcmp(&ring.points[k], &mesh_.positions[given[k]], sizeof(Vec3)) != 0) return false;
      }
      return true;
    };
    if (rings.size() != 1 + face.holes.size() || !same(face.outer, rings.front())) return false;
    for (std::size_t i = 0; i < face.holes.size(); ++i) {
      if (!same(face.holes[i], rings[i + 1])) return false;
    }
    return true;
  }

  template <class Item>
  std::vector<bool> which_meet_old_edges(std::span<const Item> items) const {
    std::vector<bool> meets(items.size());
    if (entities_.edges.empty() || mesh_.meeting == Meeting::AtWeldedVertices) return meets;
    for (std::size_t i = 0; i < items.size(); ++i) meets[i] = meets_an_edge(items[i]);
    return meets;
  }

  bool meets_an_edge(const IndexedFace& face) const {
    for (const WeldedRing& ring : welded_rings(face)) {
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

  std::optional<FaceId> find_face_on(const WeldedRing& ring) {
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
  ModelResult<FaceId> store_face(const WeldedPolygon& polygon, const FaceAttrs& attrs) {
    const FaceId id = entities_.take_id<FaceId>();
    Face face{{}, {}, polygon.plane, attrs};
    for (const WeldedRing& ring : polygon.rings) {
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
          const ModelResult<bool> as_given = weld_polygon(faces[i], welded.polygon, outline);
          welded.welded = as_given ? ModelResult<>() : fail(as_given.error());
          welded.as_given = as_given.value_or(false);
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
    const WeldedPolygon& polygon = welded.polygon;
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
      // Building the face anew from its record would start from the points that welding gave it.
      rebuilds_as_is_ = rebuilds_as_is_ && welded.as_given;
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
    for (WeldedRing& ring : welded_rings(face)) loops.push_back(std::move(ring.points));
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
  /// See `MeshImportResult::rebuilds_as_is`.
  bool rebuilds_as_is_;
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
    MeshImportResult added = QM_TRY(run_edit(entities, [&] { return MeshImport(entities, parts, used).run(); }));
    made.edges = std::move(added.edges);
    made.rebuilds_as_is = added.rebuilds_as_is;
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
