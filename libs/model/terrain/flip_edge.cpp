/*
 * Finds the terrain edge that a picked point means, and turns such an edge into the other diagonal
 * of the two triangles beside it. A pick leads from the point to the face whose plane passes
 * nearest in height, and from the edges of that face to the nearest one shared by two faces. A
 * flip first reads and checks both triangles, then describes the result as a small mesh of their
 * four corners, and only then replaces the two faces, so a refusal by the checks leaves the
 * entities as they were.
 */
#include "model/terrain/flip_edge.h"

#include <cmath>
#include <vector>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/edit_frame.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_mesh.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// The plan cross product of (p - o) and (q - o).
double plan_cross(const Vec3& o, const Vec3& p, const Vec3& q) {
  return (p.x - o.x) * (q.y - o.y) - (p.y - o.y) * (q.x - o.x);
}

// A point in a hole is off the face, but one just outside the outer loop still counts when it lies
// within the tolerance, so that a pick on a border finds a face.
bool on_face_in_plan(const FacePoints& points, Vec2 point) {
  const PlanRing outer = plan_ring_of(points.outer);
  bool inside = outer.size() >= 3 && ring_contains(outer, point);
  if (inside) {
    for (const auto& hole : points.holes) {
      if (hole.size() >= 3 && ring_contains(plan_ring_of(hole), point)) return false;
    }
    return true;
  }
  return plan_distance_to_polygon(outer, point) <= kTolerance;
}

/// The vertex of a triangle's loop that is neither end of the edge.
std::optional<VertexId> far_corner(const Entities& entities, const Face& face, const Edge& edge) {
  // The ends are told apart by id, not by position. None comes back when every corner is an end of
  // the edge, which the flip reports as an invalid triangle.
  for (const VertexId vertex : loop_vertices(entities, face.outer)) {
    if (!edge.touches(vertex)) return vertex;
  }
  return std::nullopt;
}

/// Whether a face winds counter-clockwise seen from above; one that is not a triangle counts as doing so.
bool winds_counter_clockwise(const Entities& entities, const Face& face) {
  const std::vector<Vec3> points = loop_points(entities, face.outer);
  return points.size() != 3 || plan_cross(points[0], points[1], points[2]) > 0;
}

TriangleIndices wound(const TerrainMesh& mesh, TriangleIndices t, bool counter_clockwise) {
  // Swapping the last two corners reverses the winding and keeps the same triangle: {2, 3, 0}
  // becomes {2, 0, 3}.
  const bool own = plan_cross(mesh.points[t[0]], mesh.points[t[1]], mesh.points[t[2]]) > 0;
  return own == counter_clockwise ? t : TriangleIndices{t[0], t[2], t[1]};
}

EdgeAttrs attrs_between(const Entities& entities, VertexId a, VertexId b) {
  const std::optional<EdgeId> edge = edge_between(entities, a, b);
  return edge ? entities.edges.at(*edge).attrs : kTerrainEdgeDefault;
}

ModelResult<Vec3> position_of(const Entities& entities, VertexId vertex) {
  const std::optional<Vec3> position = vertex_position(entities, vertex);
  if (!position) return fail(ModelError::missing_entity(vertex));
  return *position;
}

}  // namespace

std::optional<FaceId> terrain_face_at(const Entities& entities, const Vec3& point) {
  if (!is_finite(point)) return std::nullopt;
  // The box has no width in plan and spans the whole height range, so it gathers faces above and
  // below the point. A box hit does not prove that the face holds the point, hence the exact test
  // in plan below.
  const Aabb column{{point.x, point.y, -kMaxCoordinate}, {point.x, point.y, kMaxCoordinate}};
  std::optional<FaceId> best;
  double best_gap = 0;
  for (const FaceId id : index_query_box(entities, column, kTolerance)) {
    const Face& face = entities.faces.at(id);
    const Plane& plane = face.plane;
    // An upright plane has no single height over a plan point, so it must be left out before the
    // height is asked for.
    if (stands_upright(plane)) continue;
    if (!on_face_in_plan(face_points(entities, face), point.xy())) continue;
    const double height = plane_height_at(plane, point.xy());
    const double gap = std::abs(point.z - height);
    if (!std::isfinite(gap)) continue;
    // With the point at height 5 over faces at 0 and 7 the gaps are 5 and 2, so the second face
    // wins. Equal gaps keep the face met first.
    if (!best || gap < best_gap) {
      best = id;
      best_gap = gap;
    }
  }
  return best;
}

std::optional<std::pair<EdgeId, double>> nearest_interior_edge(const Entities& entities, std::span<const EdgeId> edges,
                                                               const Vec3& point) {
  std::optional<std::pair<EdgeId, double>> best;
  for (const EdgeId id : edges) {
    const Edge* edge = entities.edges.get(id);
    if (!edge || edge->faces.size() != 2) continue;
    const std::optional<Segment> ends = edge_points(entities, id);
    if (!ends) continue;
    const double d = point_segment_distance_2d({point.x, point.y}, {ends->a.x, ends->a.y}, {ends->b.x, ends->b.y});
    // The strict comparison keeps the first of equal distances, and the total order still gives a
    // definite answer for a distance that is not a number.
    if (!best || std::strong_order(d, best->second) < 0) best = {{id, d}};
  }
  return best;
}

std::optional<EdgeId> flip_edge_near(const Entities& entities, const Vec3& point) {
  const std::optional<FaceId> face = terrain_face_at(entities, point);
  if (!face) return std::nullopt;
  std::vector<EdgeId> edges;
  for_each_use(entities.faces.at(*face), [&](const EdgeUse& use) { edges.push_back(use.edge); });
  const auto nearest = nearest_interior_edge(entities, edges, point);
  return nearest ? std::optional(nearest->first) : std::nullopt;
}

ModelResult<EdgeId> flip_terrain_edge(Entities& entities, EdgeId id) {
  const Edge* edge = entities.edges.get(id);
  if (!edge) return fail(ModelError::missing_entity(id));
  if (edge->faces.size() != 2) return fail(ModelError::not_allowed("the edge must be shared by exactly two faces"));
  const FaceId f1 = edge->faces[0];
  const FaceId f2 = edge->faces[1];
  const Face& first = entities.faces.at(f1);
  const Face& second = entities.faces.at(f2);
  for (const Face* face : {&first, &second}) {
    if (!face->inner.empty() || face->outer.size() != 3) {
      return fail(ModelError::not_allowed("both faces next to the edge must be triangles"));
    }
  }
  const VertexId a = edge->v[0];
  const VertexId b = edge->v[1];
  const std::optional<VertexId> c = far_corner(entities, first, *edge);
  const std::optional<VertexId> d = far_corner(entities, second, *edge);
  if (!c || !d) return fail(ModelError::invalid_model("triangle"));
  // Were c and d already joined, the flip would lay a second edge between the same two vertices.
  if (*c == *d || edge_between(entities, *c, *d))
    return fail(ModelError::not_allowed("the flipped edge already exists"));

  const Vec3 pa = QM_TRY(position_of(entities, a));
  const Vec3 pb = QM_TRY(position_of(entities, b));
  const Vec3 pc = QM_TRY(position_of(entities, *c));
  const Vec3 pd = QM_TRY(position_of(entities, *d));
  // Each diagonal must have the ends of the other strictly on opposite sides. With a (0,0), b
  // (2,0), c (1,1), d (1,-1) both products are -4 and the flip goes on; with c (3,1), d (3,-1) the
  // first is 12 and it is refused. The negated form also refuses products that are not numbers.
  if (!(plan_cross(pc, pd, pb) * plan_cross(pc, pd, pa) < 0) ||
      !(plan_cross(pa, pb, pd) * plan_cross(pa, pb, pc) < 0)) {
    return fail(ModelError::not_allowed("the two triangles do not form a convex quadrilateral in plan"));
  }
  // Corners that are all but in a line would give a triangle that stands on its edge, as no terrain face may, or one
  // so narrow in plan that a corner lies on the side across it.
  for (const auto& [p, q, r] : {std::array{pc, pd, pa}, std::array{pd, pc, pb}}) {
    const std::optional<Plane> plane = plane_from_point_normal(p, cross(q - p, r - p));
    if (!plane || stands_upright(*plane) || !(triangle_plan_width(p, q, r) > kTolerance)) {
      return fail(ModelError::not_allowed("the two triangles do not form a convex quadrilateral in plan"));
    }
  }

  TerrainMesh mesh;
  // The order of adding fixes the indices used from here on: a is 0, b is 1, c is 2 and d is 3.
  for (const Vec3& p : {pa, pb, pc, pd}) QM_TRY(add_terrain_point(mesh, p));
  // The triangle that keeps corner a takes the attributes and winding of the first face, the one
  // that keeps b those of the second.
  QM_TRY(add_terrain_triangle(mesh, wound(mesh, {2, 3, 0}, winds_counter_clockwise(entities, first)), first.attrs));
  QM_TRY(add_terrain_triangle(mesh, wound(mesh, {3, 2, 1}, winds_counter_clockwise(entities, second)), second.attrs));
  // The new diagonal inherits from the edge it replaces, and the four outer sides keep what they
  // had.
  mesh.edge_attrs[terrain_pair(2, 3)] = edge->attrs;
  mesh.edge_attrs[terrain_pair(0, 2)] = attrs_between(entities, a, *c);
  mesh.edge_attrs[terrain_pair(2, 1)] = attrs_between(entities, *c, b);
  mesh.edge_attrs[terrain_pair(1, 3)] = attrs_between(entities, b, *d);
  mesh.edge_attrs[terrain_pair(3, 0)] = attrs_between(entities, *d, a);

  const std::array<FaceId, 2> old{f1, f2};
  // The edit works from the mesh and the copied positions alone, because edge, first and second
  // refer to entities that it replaces.
  return run_edit(entities, [&]() -> ModelResult<EdgeId> {
    QM_TRY(replace_terrain_faces(entities, old, mesh));
    // The ends are looked up again by position, so the result does not depend on the old vertex
    // ids outliving the replacement.
    const std::optional<VertexId> vc = find_vertex_at(entities, pc, kTolerance);
    const std::optional<VertexId> vd = find_vertex_at(entities, pd, kTolerance);
    if (!vc || !vd) return fail(ModelError::invalid_model("flipped edge vertices"));
    const std::optional<EdgeId> flipped = edge_between(entities, *vc, *vd);
    if (!flipped) return fail(ModelError::invalid_model("flipped edge not found"));
    return *flipped;
  });
}

}  // namespace qm
