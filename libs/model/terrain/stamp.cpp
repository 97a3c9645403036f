/*
 * Stamps a footprint into the terrain at a level. The outline is reduced to a plan ring without
 * repeated neighbours and with positive area, and a second ring is set out by the offset. Inside
 * one edit both rings are first draped onto the terrain as edges; then the faces near the
 * footprint are gathered, their points moved and the faces replaced.
 */
#include "model/terrain/stamp.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/edit_frame.h"
#include "model/terrain/drape.h"
#include "model/terrain/height_edits.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/terrain_faces.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr std::size_t kMaxFootprintPoints = 10'000;

ModelError no_area() { return ModelError::degenerate("the footprint has no area in plan"); }

void append_sides(std::vector<Segment>& segments, std::span<const Vec2> ring) {
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i];
    const Vec2 b = ring[(i + 1) % ring.size()];
    segments.push_back({at_height(a, 0), at_height(b, 0)});
  }
}

ModelResult<std::size_t> stamp_edit(Entities& entities, const PlanRing& footprint, const PlanRing& ring, double offset,
                                    double level) {
  std::vector<Segment> segments;
  append_sides(segments, footprint);
  append_sides(segments, ring);
  const std::vector<Segment> pieces = QM_TRY(drape_segments(entities, segments));
  if (pieces.empty()) return fail(ModelError::not_allowed("the footprint is not above the terrain"));
  // Has to come before the index query below, so that the faces gathered are those present once
  // the edges of both rings are in.
  QM_TRY(add_draped_edges(entities, pieces));

  const Aabb2 plan = aabb_of(ring);
  const Aabb box{at_height(plan.min, -kMaxCoordinate), at_height(plan.max, kMaxCoordinate)};
  // With an offset of 0 the reach is still kTolerance, so corners lying on the outline pass the
  // strict comparison below.
  const double reach = std::max(offset, 0.0) + kTolerance;
  std::vector<FaceId> faces;
  for (const FaceId id : index_query_box(entities, box, kTolerance)) {
    const std::vector<VertexId> vertices = face_vertices(entities, id);
    if (std::ranges::any_of(vertices, [&](VertexId vertex) {
          const Vec3& p = entities.vertices.at(vertex).position;
          return plan_distance_to_polygon(footprint, {p.x, p.y}) < reach;
        })) {
      faces.push_back(id);
    }
  }
  const TerrainMesh gathered = QM_TRY(terrain_mesh_from_faces(entities, faces));
  TerrainMesh mesh = gathered;
  const std::size_t changed = stamp_terrain_points(mesh, footprint, offset, level);
  QM_TRY(replace_gathered_faces(entities, gathered, mesh));
  return changed;
}

}  // namespace

ModelResult<std::size_t> stamp_footprint(Entities& entities, std::span<const Vec3> outline, double offset,
                                         double level) {
  if (!std::ranges::all_of(outline, [](const Vec3& p) { return is_finite(p); }) || !std::isfinite(offset) ||
      !std::isfinite(level)) {
    return fail(ModelError::non_finite());
  }
  if (offset < 0 || offset > kMaxCoordinate || std::abs(level) > kMaxCoordinate) {
    return fail(ModelError::out_of_range());
  }
  if (outline.empty()) return fail(no_area());
  PlanRing footprint;
  for (const Vec3& p : outline) {
    const Vec2 point{p.x, p.y};
    // Drops points that repeat in plan, as the two ends of an upright edge do.
    if (footprint.empty() || distance(point, footprint.back()) > kTolerance) footprint.push_back(point);
  }
  if (footprint.size() < 2) return fail(no_area());
  // The ring closes by itself, so a last point that meets the first is taken off.
  if (distance(footprint.back(), footprint.front()) <= kTolerance) footprint.pop_back();
  if (footprint.size() < 3) return fail(no_area());
  const double area = polygon_area_2d(footprint);
  // Refuses an outline whose points lie on one line and, through the negation, a NaN area.
  if (!(std::abs(area) > 1e-6)) return fail(no_area());
  if (footprint.size() > kMaxFootprintPoints) return fail(ModelError::limit_exceeded("footprint outline"));
  // The sign gives the direction, so after this the offset gets the same winding whichever way the
  // outline was drawn.
  if (area < 0) std::ranges::reverse(footprint);
  const PlanRing ring = offset > kTolerance ? offset_outline(footprint, offset) : footprint;
  return run_edit(entities, [&] { return stamp_edit(entities, footprint, ring, offset, level); });
}

}  // namespace qm
