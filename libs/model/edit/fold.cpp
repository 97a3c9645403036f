/*
 * Cuts a bent face into flat pieces along triangles taken before it bent. Planning triangulates
 * the face, cuts the triangles further at corners in line with their sides, and records texture
 * coordinates by corner. Folding renames the plan's vertices after merges, removes the face, joins
 * the triangles into flat rings, leads each ring along the edges that are there, and makes a face
 * of it with the old attributes. The texture maps are then fitted to the remembered coordinates.
 */
#include "model/edit/fold.h"

#include <algorithm>
#include <iterator>
#include <optional>
#include <utility>

#include "geom/segment.h"
#include "geom/triangulate.h"
#include "model/core/face_uv.h"
#include "model/core/tolerances.h"
#include "model/edit/faces.h"
#include "model/edit/flat_pieces.h"
#include "model/edit/texture_placement.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

// A face with exactly this many corners still gets a plan.
constexpr std::size_t kMaxFoldedCorners = 20'000;

using Ring = std::vector<VertexId>;
using Triangle = std::array<VertexId, 3>;

/// The boundary of a face, for finding the vertices on it that the face's triangles pass over.
class Boundary {
 public:
  // The edges must still exist, though the face itself may already be removed. Holes go into the
  // same map, each as a ring of its own.
  Boundary(const Entities& entities, const Face& face, std::span<const Triangle> triangles) : entities_(entities) {
    for_each_use(face, [&](const EdgeUse& use) {
      const Edge& edge = entities.edges.at(use.edge);
      successors_[use.start(edge)] = use.end(edge);
    });
    for (const Triangle& triangle : triangles) triangle_corners_.insert(triangle.begin(), triangle.end());
  }

  /// The vertices by which the boundary goes straight from `a` to `b`; empty when it does not.
  Ring run_between(VertexId a, VertexId b) const {
    const auto position = [&](VertexId vertex) { return entities_.vertices.at(vertex).position; };
    Ring run;
    // For a boundary a, p, b with p in line and no triangle corner, the run is {p}. A direct step
    // from a to b gives an empty run too, so the result does not tell that case from a failure.
    // The successors form rings, so a walk that never meets `b` needs the limit on its length.
    for (auto step = successors_.find(a); step != successors_.end(); step = successors_.find(step->second)) {
      const VertexId vertex = step->second;
      if (vertex == b) return run;
      // On a fine curve, a corner that has a triangle of its own can be as good as in line with its neighbours.
      if (triangle_corners_.contains(vertex) || run.size() == successors_.size()) break;
      if (point_segment_distance(position(vertex), position(a), position(b)) > kTolerance) break;
      run.push_back(vertex);
    }
    return {};
  }

 private:
  const Entities& entities_;
  std::map<VertexId, VertexId> successors_;
  std::set<VertexId> triangle_corners_;
};

/// The corners of a face that the sides of its triangles pass over, because they happen to be in line with them.
class SkippedCorners {
 public:
  SkippedCorners(const Entities& entities, const Ring& corners, std::span<const Triangle> triangles)
      : entities_(entities), corners_(corners.begin(), corners.end()) {
    // Sides are stored with their direction. As the triangles wind alike, a side that two of them
    // share is present both as {a, b} and as {b, a}.
    for (const auto& [a, b, c] : triangles) sides_.insert({{a, b}, {b, c}, {c, a}});
  }

  /// Those on the side from `a` to `b`, in order. A side that is an edge, or that two triangles share, has none.
  Ring between(VertexId a, VertexId b) const {
    if (sides_.contains({b, a}) || edge_between(entities_, a, b)) return {};
    const Vec3 start = entities_.vertices.at(a).position;
    Ring skipped = index_query_segment_within(entities_, start, entities_.vertices.at(b).position, kTolerance);
    // The query looks at vertices of the whole model, so those that are not this face's corners
    // drop out here.
    std::erase_if(skipped, [&](VertexId vertex) { return vertex == a || vertex == b || !corners_.contains(vertex); });
    // The order matters to the cutting, which splits off the remainder towards `b` each time.
    std::ranges::sort(skipped, {}, [&](VertexId id) { return distance(entities_.vertices.at(id).position, start); });
    return skipped;
  }

 private:
  const Entities& entities_;
  std::set<VertexId> corners_;
  std::set<std::pair<VertexId, VertexId>> sides_;
};

/// The face would tear at a skipped corner once the line through it bends. This cuts `triangle` so that none is left.
std::vector<Triangle> cut_at_skipped_corners(const Triangle& triangle, const SkippedCorners& corners) {
  std::vector<Triangle> parts{triangle};
  // The part that has the side from corner i to the next, for each i.
  std::array<std::size_t, 3> holder{};
  for (std::size_t side = 0; side < 3; ++side) {
    const std::size_t next = (side + 1) % 3;
    for (const VertexId skipped : corners.between(triangle[side], triangle[next])) {
      // For corners A, B, C with P on the side A-B, part 0 becomes A, P, C and the new part is P,
      // B, C. The new part now holds the rest of A-B, where a further corner would cut it again,
      // and it takes over B-C as well. C-A stays with part 0.
      const std::size_t cut = holder[side];
      Triangle rest = parts[cut];
      rest[side] = skipped;
      parts[cut][next] = skipped;
      holder[side] = parts.size();
      if (holder[next] == cut) holder[next] = parts.size();
      parts.push_back(rest);
    }
  }
  return parts;
}

CornerCoords corner_coords(const Entities& entities, FaceId face, FaceSide side, const Ring& corners) {
  // The side must have a map. The planning asks only for sides with a material or a stored map.
  const UvMap map = face_uv(entities, face, side).value();
  CornerCoords coords;
  for (const VertexId corner : corners) {
    const Vec3 offset = entities.vertices.at(corner).position - map.origin;
    coords[corner] = {dot(offset, map.u), dot(offset, map.v)};
  }
  return coords;
}

// The order, loop after loop, must be that of the points given to the triangulation, because the
// same indices are used for both.
Ring face_corners(const Entities& entities, const Face& face) {
  Ring corners;
  for_each_use(face, [&](const EdgeUse& use) { corners.push_back(use.start(entities.edges.at(use.edge))); });
  return corners;
}

std::optional<std::vector<Triangle>> corner_triangles(const Entities& entities, const Face& face, const Ring& corners) {
  const FacePoints loops = face_points(entities, face);
  const auto indices = triangulate_polygon(loops.outer, loops.holes, face.plane.normal);
  if (!indices) return std::nullopt;

  std::vector<Triangle> triangles;
  const std::vector<Vec3> points = polygon_points(loops.outer, loops.holes);
  for (const auto& [a, b, c] : *indices) {
    // The product is twice the signed area, so slivers and triangles wound against the normal are
    // dropped.
    if (dot(cross(points[b] - points[a], points[c] - points[a]), face.plane.normal) > kMinFaceArea) {
      triangles.push_back({corners[a], corners[b], corners[c]});
    }
  }
  std::vector<Triangle> cut;
  // This looks at the kept triangles only. Where a sliver was dropped, its long side is no longer
  // shared, so the corner in the middle of that side is found and gets its cut.
  const SkippedCorners skipped(entities, corners, triangles);
  for (const Triangle& triangle : triangles) {
    std::ranges::copy(cut_at_skipped_corners(triangle, skipped), std::back_inserter(cut));
  }
  return cut;
}

std::optional<FoldPlan> plan_face_fold(const Entities& entities, FaceId id) {
  const Face* face = entities.faces.get(id);
  if (!face) return std::nullopt;
  const Ring corners = face_corners(entities, *face);
  // The size is tested before the triangulation, so a large face costs no more than listing its
  // corners.
  if (corners.size() > kMaxFoldedCorners) return std::nullopt;
  std::optional<std::vector<Triangle>> triangles = corner_triangles(entities, *face, corners);
  if (!triangles) return std::nullopt;

  FoldPlan plan;
  plan.triangles = std::move(*triangles);
  const FaceUv uv = face->attrs.uv.value_or({});
  // A material without a stored map is remembered too, by the map that `face_uv` gives for it.
  if (face->attrs.front_material || uv.front) plan.front = corner_coords(entities, id, FaceSide::Front, corners);
  if (face->attrs.back_material || uv.back) plan.back = corner_coords(entities, id, FaceSide::Back, corners);
  return plan;
}

/// `plan` in terms of the vertices that are left after merging, without the triangles that have collapsed.
FoldPlan remapped(const FoldPlan& plan, const VertexRemap& remap) {
  FoldPlan result;
  for (auto triangle : plan.triangles) {
    for (VertexId& corner : triangle) corner = surviving_vertex(remap, corner);
    const auto [a, b, c] = triangle;
    // When B and C have merged, a triangle A, B, C has become A, B, B and covers nothing.
    if (a != b && b != c && c != a) result.triangles.push_back(triangle);
  }
  // Where several corners merge into one, the coordinates of the highest old id are written last
  // and stay.
  for (const auto& [corner, coords] : plan.front) result.front[surviving_vertex(remap, corner)] = coords;
  for (const auto& [corner, coords] : plan.back) result.back[surviving_vertex(remap, corner)] = coords;
  return result;
}

/// `piece` with the boundary's vertices that lie along its sides, so that it takes the edges that are there.
ModelResult<Ring> piece_path(const Entities& entities, const Ring& piece, const Boundary& boundary) {
  Ring path;
  for (std::size_t i = 0; i < piece.size(); ++i) {
    const VertexId a = piece[i];
    const VertexId b = piece[(i + 1) % piece.size()];
    path.push_back(a);
    // An edge that exists is taken as it is, without a look at the boundary.
    if (edge_between(entities, a, b)) continue;
    Ring run = boundary.run_between(a, b);
    // The boundary may run from `b` to `a`, in which case its run is turned round. If neither way
    // goes straight, nothing is inserted and the side becomes a new crease.
    if (run.empty()) std::ranges::reverse_copy(boundary.run_between(b, a), std::back_inserter(run));
    path.insert(path.end(), run.begin(), run.end());
  }
  // Inserted vertices can repeat a corner of the ring, even though the ring itself passes none
  // twice.
  if (std::set(path.begin(), path.end()).size() < path.size()) {
    return fail(ModelError::degenerate("fold piece touches itself"));
  }
  return path;
}

/// The loop along `path`, with new edges where there are none.
ModelResult<Loop> crease_loop(Entities& entities, const Ring& path) {
  Loop loop;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const VertexId a = path[i];
    const VertexId b = path[(i + 1) % path.size()];
    // Looking first lets neighbouring pieces share a crease: the piece that comes second finds the
    // edge drawn for the first.
    std::optional<EdgeId> edge = edge_between(entities, a, b);
    if (!edge) {
      if (distance(entities.vertices.at(a).position, entities.vertices.at(b).position) <= kTolerance) {
        return fail(ModelError::zero_length_edge());
      }
      edge = QM_TRY(add_edge_between(entities, a, b));
    }
    loop.push_back(use_from(entities, *edge, a));
  }
  return loop;
}

std::optional<UvMap> fitted_map(const Entities& entities, std::span<const VertexId> vertices,
                                const CornerCoords& remembered, const Vec3& normal) {
  std::vector<Vec3> points;
  std::vector<Vec2> coords;
  for (const VertexId vertex : vertices) {
    const auto known = remembered.find(vertex);
    const std::optional<Vec3> position = vertex_position(entities, vertex);
    // Points and coordinates are added in pairs, so a vertex that lacks either is left out of
    // both.
    if (known == remembered.end() || !position) continue;
    points.push_back(*position);
    coords.push_back(known->second);
  }
  return uv_map_from_coords(points, coords, normal);
}

}  // namespace

std::optional<std::vector<std::array<VertexId, 3>>> face_corner_triangles(const Entities& entities, FaceId id) {
  const Face* face = entities.faces.get(id);
  if (!face) return std::nullopt;
  // Unlike the planning of folds, this sets no limit on the number of corners.
  return corner_triangles(entities, *face, face_corners(entities, *face));
}

std::map<FaceId, FoldPlan> plan_face_folds(const Entities& entities, const std::set<FaceId>& faces) {
  std::map<FaceId, FoldPlan> plans;
  for (const FaceId face : faces) {
    // Faces without a plan are missing from the result, so look a face up before using its plan.
    if (std::optional<FoldPlan> plan = plan_face_fold(entities, face)) plans.emplace(face, *std::move(plan));
  }
  return plans;
}

ModelResult<std::vector<FaceId>> fold_face(Entities& entities, FaceId face, const FoldPlan& plan,
                                           const VertexRemap& remap) {
  QM_TRY(require_entity(entities, face));
  // This comes before the checks, as the planned ids may name vertices that a merge has removed.
  const FoldPlan current = remapped(plan, remap);
  if (current.triangles.empty()) return fail(ModelError::degenerate("folded face collapsed"));
  for (const auto& triangle : current.triangles) {
    const auto exists = [&](VertexId corner) { return entities.vertices.contains(corner); };
    if (!std::ranges::all_of(triangle, exists)) return fail(ModelError::degenerate("fold"));
  }

  // From here on a failure leaves the face removed and perhaps some pieces made, so undoing that
  // is up to the surrounding edit. The removed record is kept for its loops and attributes.
  const Face folded = remove_face(entities, face).value();
  const Boundary boundary(entities, folded, current.triangles);
  std::vector<FaceId> pieces;
  for (const Ring& piece : join_flat_pieces(entities, current.triangles)) {
    const Ring path = QM_TRY(piece_path(entities, piece, boundary));
    Loop outline = QM_TRY(crease_loop(entities, path));
    // No facing is passed: the ring keeps the winding of its triangles, and the piece faces
    // accordingly.
    pieces.push_back(QM_TRY(add_face_from_loops(entities, std::move(outline), {}, folded.attrs)));
    // This uses the renamed plan, whose keys match the ids in `path`.
    refit_face_uv(entities, pieces.back(), path, current);
  }
  return pieces;
}

void refit_face_uv(Entities& entities, FaceId face, std::span<const VertexId> vertices, const FoldPlan& plan) {
  const Face* record = entities.faces.get(face);
  if (!record) return;
  const std::optional<UvMap> front = fitted_map(entities, vertices, plan.front, record->plane.normal);
  const std::optional<UvMap> back = fitted_map(entities, vertices, plan.back, record->plane.normal);
  if (!front && !back) return;
  const FaceUv old = record->attrs.uv.value_or({});
  // A side whose map cannot be fitted keeps the one it had.
  entities.faces.at_mut(face).attrs.uv = FaceUv{front ? front : old.front, back ? back : old.back};
}

}  // namespace qm
