#include "model/topology/coplanar.h"

#include <algorithm>
#include <cmath>

#include "model/core/tolerances.h"
#include "model/topology/lookups.h"

namespace qm {

Plane canonical_plane(const Plane& plane) {
  const Vec3 size = component_abs(plane.normal);
  const std::size_t dominant = size.z >= size.x && size.z >= size.y ? 2 : size.x > size.y ? 0 : 1;
  return plane.normal[dominant] < 0 ? plane.flipped() : plane;
}

bool lies_in_plane(const Vec3& point, const Plane& plane) {
  return std::abs(plane.signed_distance(point)) <= kTolerance;
}

bool planes_match(const Plane& a, const Plane& b) {
  return planes_coincide(dot(a.normal, b.normal) > 0 ? a : a.flipped(), b, kTolerance);
}

bool face_lies_in_plane(const Entities& entities, const Face& face, const Plane& plane) {
  if (!planes_match(face.plane, plane)) return false;
  const auto loop_lies_in_plane = [&](const Loop& loop) {
    return std::ranges::all_of(loop_points(entities, loop), [&](const Vec3& p) { return lies_in_plane(p, plane); });
  };
  return loop_lies_in_plane(face.outer) && std::ranges::all_of(face.inner, loop_lies_in_plane);
}

}  // namespace qm
