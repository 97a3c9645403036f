/*
 * Thickens a surface mesh into a closed slab and measures plan outlines along the terrain. The
 * slab starts as a copy of the surface, then gains lowered points, a reversed underside and two
 * triangles for each border side, and index arithmetic relies on that order. The outline length is
 * a separate sum over sampled points.
 */
#include "model/garden/hardscape/slab.h"

#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

#include "model/plan/plan_path.h"
#include "model/terrain/solid_band.h"

namespace qm {
namespace {

constexpr double kMinThickness = 0.001;

}  // namespace

ModelResult<TerrainMesh> slab_from_surface(const TerrainMesh& surface, double thickness) {
  // A negative or non-finite thickness also returns the surface unchanged, as a success.
  if (!std::isfinite(thickness) || !(thickness > kMinThickness)) return surface;
  TerrainMesh slab = surface;
  const std::size_t n = surface.points.size();
  if (n >= kMaxTerrainPoints) return fail(ModelError::limit_exceeded("slab points"));
  for (const Vec3& p : surface.points) QM_TRY(add_terrain_point(slab, {p.x, p.y, p.z - thickness}));
  const FaceAttrs bottom = surface.triangles.empty() ? FaceAttrs{} : terrain_triangle_attrs(surface, 0);
  // The lowered points follow the n originals in the same order: with n = 4, point 2 has its copy
  // at 6.
  const auto below = [&](std::uint32_t i) { return static_cast<std::uint32_t>(n + i); };
  // The underside has a polygon for each of the top's.
  std::uint32_t polygons = 0;
  // One more than the highest polygon number on top, so that the underside's numbers cannot meet
  // them: 0 to 2 above become 3 to 5 below.
  for (const std::uint32_t polygon : surface.triangle_polygons) {
    if (polygon != kOwnPolygon) polygons = std::max(polygons, polygon + 1);
  }
  for (std::size_t k = 0; k < surface.triangles.size(); ++k) {
    const TriangleIndices& t = surface.triangles[k];
    const std::uint32_t polygon = terrain_triangle_polygon(surface, k);
    // Swapping the last two corners turns the underside to face down.
    QM_TRY(add_terrain_triangle(slab, {below(t[0]), below(t[2]), below(t[1])}, bottom, std::nullopt,
                                polygon == kOwnPolygon ? kOwnPolygon : polygons + polygon));
  }
  // The sides that one triangle alone uses, by use; side k runs from corner k to the next.
  std::vector<bool> alone(3 * surface.triangles.size());
  const std::vector<SideUse> uses = sorted_side_uses(surface);
  // The uses are sorted, so `order` leads back to the slot 3 * k + side: side 1 of triangle 2 is
  // slot 7.
  for (std::size_t i = 0; i < uses.size(); ++i) alone[uses[i].order] = side_used_once(uses, i);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> border;
  for (std::size_t k = 0; k < surface.triangles.size(); ++k) {
    const TriangleIndices& t = surface.triangles[k];
    for (std::size_t side = 0; side < 3; ++side) {
      if (alone[3 * k + side]) border.emplace_back(t[side], t[(side + 1) % 3]);
    }
  }
  // With the surface counter-clockwise, this corner order faces the sides outward. They come after
  // the top and underside triangles, so the first side triangle has index twice the surface's
  // count, where join_flat_faces starts below.
  for (const auto& [u, v] : border) {
    QM_TRY(add_terrain_triangle(slab, {below(u), below(v), v}, bottom));
    QM_TRY(add_terrain_triangle(slab, {below(u), v, u}, bottom));
  }
  soften_by_angle(slab, kSoftAngle);
  // The sides along a straight stretch of the border stand in one upright plane: a face each, as a band's are.
  join_flat_faces(slab, 2 * surface.triangles.size());
  return slab;
}

double draped_outline_length(const TerrainIndex& terrain, std::span<const Vec2> outline, double spacing,
                             const Mat4& measured_in) {
  const ModelResult<PlanPath> path = closed_plan_path(outline);
  if (!path) return 0;
  const ModelResult<std::vector<double>> stations = path_stations(*path, 0, path->stations.back(), {}, spacing);
  if (!stations) return 0;
  double total = 0;
  std::optional<Vec3> previous;
  for (const double s : *stations) {
    const Vec2 at = path_point_at(*path, s);
    const auto height = terrain.height(at);
    const std::optional<Vec3> point =
        height ? std::optional(mat4_transform_point(measured_in, at_height(at, height->second))) : std::nullopt;
    if (point && previous) total += distance(*point, *previous);
    // An empty sample also replaces the previous one, so a gap in the terrain is not bridged by a
    // straight line.
    previous = point;
  }
  return total;
}

}  // namespace qm
