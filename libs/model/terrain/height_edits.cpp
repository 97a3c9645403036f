/*
 * Moves terrain points up or down in place, either flattening those under a footprint or adding a
 * bell-shaped bump. Both edits screen their arguments, visit the points that triangles use, weigh
 * each by its plan distance and write back a clamped height.
 */
#include "model/terrain/height_edits.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "model/core/tolerances.h"
#include "model/terrain/plan_rings.h"

namespace qm {
namespace {

/// The distinct points that triangles use, ascending.
std::vector<std::uint32_t> used_points(const TerrainMesh& mesh) {
  // Marking first and collecting afterwards lists a corner shared by several triangles once, so a
  // bump is not added to it twice. Corners beyond the point list are passed over.
  std::vector<bool> used(mesh.points.size());
  for (const TriangleIndices& t : mesh.triangles) {
    for (const std::uint32_t corner : t) {
      if (corner < used.size()) used[corner] = true;
    }
  }
  std::vector<std::uint32_t> points;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (used[i]) points.push_back(static_cast<std::uint32_t>(i));
  }
  return points;
}

double clamp_height(double z) { return std::clamp(z, -kMaxCoordinate, kMaxCoordinate); }

}  // namespace

double smoove_weight(double t) {
  if (t <= 0) return 1;
  // The negated test sends NaN to 0 along with every t from 1 up.
  if (!(t < 1)) return 0;
  return (std::cos(kPi * t) + 1) / 2;
}

std::size_t stamp_terrain_points(TerrainMesh& mesh, std::span<const Vec2> footprint, double offset, double level) {
  if (footprint.size() < 3 || !std::isfinite(offset) || !std::isfinite(level)) return 0;
  offset = std::max(offset, 0.0);
  std::size_t changed = 0;
  for (const std::uint32_t index : used_points(mesh)) {
    Vec3& point = mesh.points[index];
    const double d = plan_distance_to_polygon(footprint, {point.x, point.y});
    double target = 0;
    if (d <= kTolerance) {
      target = level;
    } else if (d < offset) {
      const double s = d / offset;
      // The old height's weight grows from 0 at the footprint to 1 at the offset: with offset 10,
      // d 2.5, level 0 and z 8, s is 0.25, the weight 0.15625 and the target 1.25.
      target = level + (point.z - level) * s * s * (3 - 2 * s);
    } else {
      continue;
    }
    if (std::isnan(target) || std::isnan(point.z) || target == point.z) continue;
    point.z = clamp_height(target);
    ++changed;
  }
  return changed;
}

std::size_t smoove_terrain_points(TerrainMesh& mesh, const Vec3& centre, double radius, double amount) {
  if (!std::isfinite(radius) || !(radius > 0) || !std::isfinite(amount) || !is_finite(centre)) return 0;
  std::size_t moved = 0;
  for (const std::uint32_t index : used_points(mesh)) {
    Vec3& point = mesh.points[index];
    const double t = distance(Vec2{point.x, point.y}, Vec2{centre.x, centre.y}) / radius;
    if (!std::isfinite(t) || t >= 1) continue;
    const double v = smoove_weight(t);
    if (!(v > 0)) continue;
    point.z = clamp_height(point.z + v * amount);
    ++moved;
  }
  return moved;
}

}  // namespace qm
