/*
 * Builds a plane from a point and a normal, compares planes, and maps between space and a plane's
 * own 2D coordinates; the list versions apply the header's single-point mappings to each point in
 * order.
 */
#include "geom/plane.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::optional<Plane> plane_from_point_normal(const Vec3& point, const Vec3& normal) {
  const auto unit = vec3_normalize_checked(normal);
  if (!unit || !is_finite(point)) return std::nullopt;
  return Plane{*unit, -dot(*unit, point)};
}

bool planes_coincide(const Plane& a, const Plane& b, double tolerance) {
  return dot(a.normal, b.normal) >= kParallelNormalCosine && std::abs(a.d - b.d) <= tolerance;
}

// With v = n × u, the product u × v gives back n, provided that the plane's normal has unit
// length.
PlaneBasis::PlaneBasis(const Plane& plane)
    : origin(plane.normal * -plane.d), u(any_perpendicular(plane.normal)), v(cross(plane.normal, u)) {}

std::vector<Vec2> PlaneBasis::to_2d(std::span<const Vec3> points) const {
  std::vector<Vec2> flat(points.size());
  std::ranges::transform(points, flat.begin(), [this](const Vec3& point) { return to_2d(point); });
  return flat;
}

std::vector<Vec3> PlaneBasis::to_3d(std::span<const Vec2> points) const {
  std::vector<Vec3> lifted(points.size());
  std::ranges::transform(points, lifted.begin(), [this](Vec2 point) { return to_3d(point); });
  return lifted;
}

}  // namespace qm
