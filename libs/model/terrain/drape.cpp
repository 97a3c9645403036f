#include "model/terrain/drape.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "geom/aabb.h"
#include "geom/box_tree.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/edit/intersection_edges.h"
#include "model/terrain/plan_rings.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Inches. A vertex this close to a face's plane lies on its surface.
constexpr double kMaxSurfaceGap = 0.01;

/// The column of plan space over the segments' ends, from the lowest height to the highest.
Aabb plan_column(std::span<const Segment> segments) {
  Aabb box{{kInfinity, kInfinity, -kMaxCoordinate}, {-kInfinity, -kInfinity, kMaxCoordinate}};
  for (const Segment& s : segments) {
    for (const Vec3& p : {s.a, s.b}) {
      box.min.x = std::min(box.min.x, p.x);
      box.min.y = std::min(box.min.y, p.y);
      box.max.x = std::max(box.max.x, p.x);
      box.max.y = std::max(box.max.y, p.y);
    }
  }
  return box;
}

PlanRing plan_of(std::span<const Vec3> points) {
  PlanRing ring;
  ring.reserve(points.size());
  for (const Vec3& p : points) ring.push_back({p.x, p.y});
  return ring;
}

/// A face as the drape sees it: its loops, its plane and what the user set on it.
struct FacePolygon {
  FaceId id;
  FacePoints points;
  Plane plane;
  FaceAttrs attrs;
};

double distance_to_piece(const Vec3& point, const Segment& piece) {
  const Vec3 d = piece.b - piece.a;
  const double squared = dot(d, d);
  if (!(squared > 0) || !std::isfinite(squared)) return distance(point, piece.a);
  return distance(point, piece.a + d * clamp01(dot(point - piece.a, d) / squared));
}

/// The loop's points laid flat, at height 0.
std::vector<Vec3> flattened(std::span<const Vec3> points) {
  std::vector<Vec3> flat;
  flat.reserve(points.size());
  for (const Vec3& p : points) flat.push_back({p.x, p.y, 0});
  return flat;
}

/// Whether a corner of other faces lies inside the face in plan, at its height. Where new edges close a loop over
/// faces that they also split, the face on that loop lies over the pieces. It is judged in plan, as the terrain is a
/// height field: a steep sliver's plane passes within a tolerance of corners that lie beside it in plan.
bool holds_a_foreign_vertex(const Entities& entities, FaceId id) {
  const Face& face = entities.faces.at(id);
  const Vec3 n = face.plane.normal;
  if (std::abs(n.z) < 1e-6) return false;
  const FacePoints points = face_points(entities, face);
  const std::vector<Vec3> outer = flattened(points.outer);
  std::vector<std::vector<Vec3>> holes;
  for (const auto& hole : points.holes) holes.push_back(flattened(hole));
  const std::vector<VertexId> corners = face_vertices(entities, id);
  return std::ranges::any_of(vertices_near_box(entities, aabb_of(points.outer), 0), [&](VertexId vertex) {
    const Vertex& record = entities.vertices.at(vertex);
    const Vec3& p = record.position;
    const bool bounds_a_face =
        std::ranges::any_of(record.edges, [&](EdgeId edge) { return !entities.edges.at(edge).faces.empty(); });
    const double height_on_face = (-face.plane.d - n.x * p.x - n.y * p.y) / n.z;
    return bounds_a_face && std::ranges::find(corners, vertex) == corners.end() &&
           std::abs(p.z - height_on_face) <= kMaxSurfaceGap &&
           point_in_polygon({p.x, p.y, 0}, Plane{}, outer, holes, kTolerance) == PointInPolygon::Inside;
  });
}

}  // namespace

ModelResult<std::vector<Segment>> drape_segments(const Entities& entities, std::span<const Segment> segments) {
  std::vector<Segment> pieces;
  for (const Segment& segment : segments) {
    if (!is_finite(segment.a) || !is_finite(segment.b)) continue;
    const Aabb column = plan_column(std::span(&segment, 1));
    const Vec2 a{segment.a.x, segment.a.y};
    const Vec2 b{segment.b.x, segment.b.y};
    for (const FaceId id : index_query_box(entities, column, kTolerance)) {
      const Face& face = entities.faces.at(id);
      const Vec3 n = face.plane.normal;
      if (std::abs(n.z) < 1e-6) continue;
      const FacePoints points = face_points(entities, face);
      std::vector<PlanRing> holes;
      for (const auto& hole : points.holes) holes.push_back(plan_of(hole));
      for (const auto& [t0, t1] : clip_segment_to_polygon(plan_of(points.outer), holes, a, b)) {
        const auto on_face = [&](double t) {
          const Vec2 p = a + (b - a) * t;
          return Vec3{p.x, p.y, (-face.plane.d - n.x * p.x - n.y * p.y) / n.z};
        };
        const Segment piece{on_face(t0), on_face(t1)};
        // Judged in plan, as the ground is a height field: across a steep face, a piece shorter than the tolerance
        // in plan would join two points that are one point of the ground.
        if (is_finite(piece.a) && is_finite(piece.b) && distance(piece.a.xy(), piece.b.xy()) > kTolerance)
          pieces.push_back(piece);
      }
    }
    if (pieces.size() > kMaxDrapedPieces) return fail(ModelError::limit_exceeded("draped pieces"));
  }
  return pieces;
}

ModelResult<std::vector<EdgeId>> add_draped_edges(Entities& entities, std::span<const Segment> pieces) {
  std::vector<FacePolygon> polygons;
  if (!pieces.empty()) {
    for (const FaceId id : index_query_box(entities, plan_column(pieces), kTolerance)) {
      const Face& face = entities.faces.at(id);
      polygons.push_back({id, face_points(entities, face), face.plane, face.attrs});
    }
  }
  const std::uint64_t last_old = entities.next_id;
  return run_edit(entities, [&]() -> ModelResult<std::vector<EdgeId>> {
    const std::vector<EdgeId> edges = QM_TRY(add_intersection_edges(entities, pieces));
    std::vector<FaceId> added;
    for (const auto& [id, face] : entities.faces.from(FaceId{last_old + 1})) added.push_back(id);
    for (const FaceId id : added) {
      const std::optional<Vec3> inside = face_interior_point(entities, id);
      const auto where = [&](const FacePolygon& polygon) {
        return inside ? point_in_polygon(*inside, polygon.plane, polygon.points.outer, polygon.points.holes, kTolerance)
                      : PointInPolygon::Outside;
      };
      // The middle of a sliver can lie within the tolerance of the face beside the one it was cut from.
      auto under =
          std::ranges::find_if(polygons, [&](const FacePolygon& p) { return where(p) == PointInPolygon::Inside; });
      if (under == polygons.end()) {
        under =
            std::ranges::find_if(polygons, [&](const FacePolygon& p) { return where(p) != PointInPolygon::Outside; });
      }
      // A new face inside one that is still whole doubles it, and so does one that other faces meet inside it.
      const bool doubles =
          std::ranges::any_of(polygons,
                              [&](const FacePolygon& polygon) {
                                return entities.faces.contains(polygon.id) && where(polygon) == PointInPolygon::Inside;
                              }) ||
          holds_a_foreign_vertex(entities, id);
      if (under == polygons.end() || doubles) {
        remove_face(entities, id);
        continue;
      }
      // A sliver of a split face is no clear piece of it, so splitting may neither hand it the face's paint nor turn
      // it the way the face looked.
      if (dot(entities.faces.at(id).plane.normal, under->plane.normal) < 0) QM_TRY(reverse_face(entities, id));
      Face& face = entities.faces.at_mut(id);
      if (face.attrs == FaceAttrs{}) face.attrs = under->attrs;
    }
    // What a doubling face leaves of its edges lies on a face that the edges did not split, or along one of its sides.
    std::vector<EdgeId> loose;
    for (const auto& [id, edge] : entities.edges.from(EdgeId{last_old + 1})) {
      if (edge.faces.empty()) loose.push_back(id);
    }
    for (const EdgeId id : loose) {
      const Segment ends = edge_points(entities, id).value();
      const Vec3 middle = midpoint(ends.a, ends.b);
      const Aabb around = aabb_of(middle, middle);
      const bool on_terrain = std::ranges::any_of(index_query_box(entities, around, kTolerance), [&](FaceId face) {
        const FacePoints points = face_points(entities, entities.faces.at(face));
        return point_in_polygon(middle, entities.faces.at(face).plane, points.outer, points.holes, kTolerance) !=
               PointInPolygon::Outside;
      });
      if (!on_terrain) continue;
      const std::array ends_of = entities.edges.at(id).v;
      remove_edge(entities, id);
      for (const VertexId vertex : ends_of) remove_vertex_if_unused(entities, vertex);
    }
    std::vector<EdgeId> kept = edges;
    std::erase_if(kept, [&](EdgeId id) { return !entities.edges.contains(id); });
    return kept;
  });
}

ModelResult<std::vector<EdgeId>> drape_edges(Entities& entities, std::span<const Segment> segments) {
  const std::vector<Segment> pieces = QM_TRY(drape_segments(entities, segments));
  if (pieces.empty()) {
    return fail(ModelError::not_allowed("nothing to drape onto: no face lies above or below the edges"));
  }
  std::vector<EdgeId> edges = QM_TRY(add_draped_edges(entities, pieces));
  std::vector<Aabb> boxes;
  boxes.reserve(pieces.size());
  for (const Segment& piece : pieces) boxes.push_back(aabb_of(piece.a, piece.b));
  const BoxTree tree(boxes);
  std::erase_if(edges, [&](EdgeId id) {
    const std::optional<Segment> ends = edge_points(entities, id);
    if (!ends) return true;
    const Vec3 middle = midpoint(ends->a, ends->b);
    bool along = false;
    tree.visit_overlapping(aabb_of(middle, middle).grown(kLooseTolerance), [&](std::uint32_t piece) {
      along = distance_to_piece(middle, pieces[piece]) <= kLooseTolerance;
      return !along;
    });
    return !along;
  });
  return edges;
}

}  // namespace qm
