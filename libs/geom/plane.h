#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// Two unit normals count as parallel when their dot product is at least this in size.
inline constexpr double kParallelNormalCosine = 0.9999;

/// The points p with normal·p + d = 0. The normal has unit length and points to the plane's front.
struct Plane {
  Vec3 normal = kUnitZ;
  double d = 0;

  /// How far `point` lies in front of the plane; negative behind it.
  constexpr double signed_distance(const Vec3& point) const { return dot(normal, point) + d; }
  /// The point of the plane nearest to `point`.
  constexpr Vec3 project(const Vec3& point) const { return point - normal * signed_distance(point); }
  /// The same points, with front and back exchanged.
  constexpr Plane flipped() const { return {-normal, -d}; }

  bool operator==(const Plane&) const = default;
};

/// None when `normal` has no direction or `point` is not finite.
std::optional<Plane> plane_from_point_normal(const Vec3& point, const Vec3& normal);

/// Whether the planes face the same way and their offsets differ by at most `tolerance`.
bool planes_coincide(const Plane& a, const Plane& b, double tolerance);

/// The 2D coordinates of a plane: u × v is its normal, so a loop that runs counter-clockwise about the normal does so
/// in 2D too, and (0, 0) is the plane's point nearest to the world's origin.
struct PlaneBasis {
  explicit PlaneBasis(const Plane& plane);

  /// The coordinates of `point`; its distance from the plane is ignored.
  constexpr Vec2 to_2d(const Vec3& point) const { return {dot(u, point - origin), dot(v, point - origin)}; }
  std::vector<Vec2> to_2d(std::span<const Vec3> points) const;

  /// The point of the plane with these coordinates.
  constexpr Vec3 to_3d(Vec2 p) const { return u * p.x + v * p.y + origin; }
  std::vector<Vec3> to_3d(std::span<const Vec2> points) const;

  Vec3 origin;
  Vec3 u;
  Vec3 v;
};

}  // namespace qm
