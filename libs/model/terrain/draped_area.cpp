#include "model/terrain/draped_area.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "geom/polygon.h"
#include "geom/triangulate.h"
#include "model/core/tolerances.h"
#include "model/terrain/mesh_overlay.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

constexpr double kMaxMagnitude = 1e9;
constexpr double kMinOutlineArea = 1e-6;
/// The share of an area's plan that the terrain's pieces under it may fall short by, to rounding.
constexpr double kCoverShare = 0.999999;
constexpr double kCoverSlack = 1e-6;

ModelError no_area() { return ModelError::degenerate("the outline has no area in plan"); }

bool fits_index(std::size_t index) { return index <= std::numeric_limits<std::uint32_t>::max(); }

}  // namespace

ModelResult<PlanRing> plan_outline(std::span<const Vec2> points, bool counter_clockwise) {
  if (points.size() > kMaxOutlinePoints) return fail(ModelError::limit_exceeded("outline points"));
  for (const Vec2 p : points) {
    if (!(std::abs(p.x) <= kMaxMagnitude && std::abs(p.y) <= kMaxMagnitude)) return fail(ModelError::non_finite());
  }
  if (points.empty()) return fail(no_area());
  PlanRing ring;
  for (const Vec2 p : points) {
    if (ring.empty() || distance(p, ring.back()) > kTolerance) ring.push_back(p);
  }
  if (ring.size() >= 2 && distance(ring.back(), ring.front()) <= kTolerance) ring.pop_back();
  if (ring.size() < 3) return fail(no_area());
  const double area = polygon_area_2d(ring);
  if (!(std::abs(area) > kMinOutlineArea)) return fail(no_area());
  if ((area > 0) != counter_clockwise) std::ranges::reverse(ring);
  return ring;
}

ModelResult<TerrainMesh> area_on_terrain(const TerrainMesh& terrain, std::span<const Vec2> outline,
                                         std::span<const PlanRing> holes, double offset, const FaceAttrs& attrs) {
  if (!std::isfinite(offset)) return fail(ModelError::non_finite());
  const PlanRing outer = QM_TRY(plan_outline(outline, true));
  std::vector<std::vector<Vec2>> kept;
  for (const PlanRing& hole : holes) {
    if (ModelResult<PlanRing> ring = plan_outline(hole, false)) kept.push_back(std::move(*ring));
  }
  auto triangles = triangulate_core(outer, kept);
  if (!triangles) return fail(from_triangulation(triangles.error()));

  TerrainMesh shape;
  for (const Vec2 p : outer) QM_TRY(add_terrain_point(shape, at_height(p, 0)));
  for (const auto& hole : kept) {
    for (const Vec2 p : hole) QM_TRY(add_terrain_point(shape, at_height(p, 0)));
  }
  for (const TriangleIndices& t : *triangles) {
    if (std::ranges::all_of(t, [](std::uint32_t i) { return fits_index(i); })) QM_TRY(add_terrain_triangle(shape, t));
  }
  const double required = mesh_plan_area(shape) * kCoverShare - kCoverSlack;

  const std::vector<std::optional<HeightPlane>> planes = triangle_height_planes(terrain);
  double largest = 1;
  for (const Vec2 p : outer) largest = std::max({largest, std::abs(p.x), std::abs(p.y)});
  const double merge = std::max(1e-10 * largest, 1e-7);
  TerrainMesh area;
  PlanPointGrid grid(merge);
  double covered = 0;
  std::vector<std::uint32_t> corners;
  for (const OverlayPiece& piece : QM_TRY(overlay_meshes(shape, terrain, 0))) {
    const std::optional<HeightPlane>& plane = planes[piece.second];
    if (!plane) continue;
    corners.clear();
    for (const Vec2 p : piece.polygon) {
      const double z = plane->c + plane->gx * p.x + plane->gy * p.y + offset;
      corners.push_back(QM_TRY(grid.find_or_add(area.points, at_height(p, z))));
    }
    for (std::size_t k = 1; k + 1 < corners.size(); ++k) {
      const TriangleIndices t{corners[0], corners[k], corners[k + 1]};
      if (t[0] != t[1] && t[1] != t[2] && t[0] != t[2]) QM_TRY(add_terrain_triangle(area, t, attrs));
    }
    covered += polygon_area_2d(piece.polygon);
  }
  if (area.triangles.empty() || covered < required) {
    return fail(ModelError::not_allowed("the area must lie entirely over the terrain"));
  }
  orient_terrain_triangles(area);
  harden_terrain_border(area);
  return area;
}

}  // namespace qm
