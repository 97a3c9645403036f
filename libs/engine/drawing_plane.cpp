/*
 * Supplies the geometry for drawing flat shapes: axes within a plane, the bulge of an arc over a
 * chord, and the corners of an arc.
 */
#include "engine/drawing_plane.h"

#include <algorithm>
#include <cmath>

#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/arcs.h"

namespace qm {

PlaneAxes plane_axes_for_normal(const Vec3& normal) {
  constexpr double kAlongAxis = 1e-6;
  const Vec3 n = vec3_normalize_checked(normal).value_or(kUnitZ);
  if (vectors_parallel(n, kUnitZ, kAlongAxis)) return {kUnitX, kUnitY};
  if (vectors_parallel(n, kUnitX, kAlongAxis)) return {kUnitY, kUnitZ};
  // World axes are returned as they are, so x cross y need not equal the normal: here it is -y.
  if (vectors_parallel(n, kUnitY, kAlongAxis)) return {kUnitX, kUnitZ};
  // Not zero, since a normal along z has returned above.
  const Vec3 level = cross(kUnitZ, n);
  const Vec3 x = level / length(level);
  return {x, cross(n, x)};
}

std::optional<double> minor_arc_bulge(double chord, double radius) {
  const double r = std::abs(radius);
  // For a chord of 6 and a radius of 5 this is 5 - sqrt(25 - 9) = 1; a radius of -5 then gives -1.
  // The max keeps rounding from putting a negative number under the root.
  const double sagitta = r - std::sqrt(std::max(r * r - chord * chord / 4, 0.0));
  if (chord <= kTolerance || r + kTolerance < chord / 2 || !(sagitta > kTolerance)) return std::nullopt;
  return std::copysign(sagitta, radius);
}

ModelResult<std::vector<Vec3>> arc_points(const ArcPlacement& arc, std::uint64_t segments) {
  constexpr double kSmallestAngle = 1e-6;
  if (segments < 1 || segments > kMaxArcSegments) return fail(ModelError::limit_exceeded("arc segments"));
  const Vec3 normal = QM_TRY(ok_or(vec3_normalize_checked(arc.normal), ModelError::degenerate("arc normal")));
  const Vec3 spoke = perpendicular_part(arc.start - arc.center, normal);
  // Written as a negated test so that NaN fails too.
  if (!(length(spoke) > kTolerance && length(spoke) < kInfinity)) return fail(ModelError::degenerate("arc radius"));
  const double sweep = std::abs(arc.angle);
  if (!(sweep > kSmallestAngle && sweep <= kTau)) return fail(ModelError::degenerate("arc angle"));

  std::vector<Vec3> points;
  for (std::uint64_t i = 0; i <= segments; ++i) {
    // Taken from i each time, so rounding does not build up. A full turn ends on its first point
    // again.
    const double angle = arc.angle * static_cast<double>(i) / static_cast<double>(segments);
    points.push_back(arc.center + rotate_vector(spoke, normal, angle));
  }
  if (!all_finite(points)) return fail(ModelError::non_finite());
  return points;
}

}  // namespace qm
