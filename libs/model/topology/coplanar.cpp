/*
 * Planes count as equal whichever way they face, but a face passes only once its vertices have
 * been measured too, since comparing planes alone lets slight tilts through.
 */
#include "model/topology/coplanar.h"

#include <algorithm>
#include <cmath>

#include "model/core/tolerances.h"
#include "model/topology/lookups.h"

namespace qm {

Plane canonical_plane(const Plane& plane) {
  const Vec3 size = component_abs(plane.normal);
  const std::size_t dominant = size.z >= size.x && size.z >= size.y ? 2 : size.x > size.y ? 0 : 1;
  // A normal of (-0.8, 0, 0.6) has x dominant and negative, so the plane is turned to face (0.8,
  // 0, -0.6).
  return plane.normal[dominant] < 0 ? plane.flipped() : plane;
}

bool lies_in_plane(const Vec3& point, const Plane& plane) {
  return std::abs(plane.signed_distance(point)) <= kTolerance;
}

bool polygon_lies_in_plane(std::span<const Vec3> outer, HoleLoops holes, const Plane& plane) {
  const auto loop_lies_in_plane = [&](std::span<const Vec3> loop) {
    return std::ranges::all_of(loop, [&](const Vec3& point) { return lies_in_plane(point, plane); });
  };
  return loop_lies_in_plane(outer) && std::ranges::all_of(holes, loop_lies_in_plane);
}

bool planes_match(const Plane& a, const Plane& b) {
  return planes_coincide(dot(a.normal, b.normal) > 0 ? a : a.flipped(), b, kTolerance);
}

bool face_lies_in_plane(const Entities& entities, const Face& face, const Plane& plane) {
  // Rejecting on the planes first spares gathering the points of faces that cannot pass.
  if (!planes_match(face.plane, plane)) return false;
  const FacePoints points = face_points(entities, face);
  return polygon_lies_in_plane(points.outer, points.holes, plane);
}

}  // namespace qm
