/*
 * Holds the vector functions that are not inline: a parallel test, a choice of perpendicular and
 * rotations about an axis.
 */
#include "geom/vec.h"

#include <cmath>

namespace qm {

bool vectors_parallel(const Vec3& a, const Vec3& b, double tolerance) {
  const auto unit_a = vec3_normalize_checked(a);
  const auto unit_b = vec3_normalize_checked(b);
  return unit_a && unit_b && length(cross(*unit_a, *unit_b)) <= tolerance;
}

Vec3 any_perpendicular(const Vec3& v) {
  const Vec3 size = component_abs(v);
  // Crossing with the axis `v` leans on least keeps the product far from zero; ties go to x, then
  // y.
  const Vec3& least_aligned = size.x <= size.y && size.x <= size.z ? kUnitX : size.y <= size.z ? kUnitY : kUnitZ;
  return vec3_normalize_checked(cross(v, least_aligned)).value_or(kUnitX);
}

Vec3 rotate_vector(const Vec3& v, const Vec3& axis, double angle) {
  const double cosine = std::cos(angle);
  // Rodrigues' formula, which holds only for a unit `axis`.
  return v * cosine + cross(axis, v) * std::sin(angle) + axis * (dot(axis, v) * (1 - cosine));
}

Vec3 rotate_about_axis(const Vec3& point, const Vec3& axis_point, const Vec3& axis, double angle) {
  return axis_point + rotate_vector(point - axis_point, axis, angle);
}

}  // namespace qm
