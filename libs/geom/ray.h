#pragma once

#include <optional>

#include "geom/aabb.h"
#include "geom/mat.h"
#include "geom/plane.h"
#include "geom/vec.h"

namespace qm {

/// A half line. Its parameter counts multiples of `direction`, which need not have unit length.
struct Ray {
  Vec3 origin;
  Vec3 direction;

  constexpr Vec3 at(double t) const { return origin + direction * t; }

  bool operator==(const Ray&) const = default;
};

/// A ray with a unit direction; none when `origin` is not finite or `direction` has no length.
std::optional<Ray> ray_new(const Vec3& origin, const Vec3& direction);

/// The ray after the affine transform `m`. The direction is scaled along, so parameters name the same points.
inline Ray ray_transform(const Ray& ray, const Mat4& m) {
  return {mat4_transform_point(m, ray.origin), mat4_transform_vector(m, ray.direction)};
}

/// Where a ray passes closest to a segment.
struct RayApproach {
  double distance = 0;
  double ray_t = 0;      ///< At least 0.
  double segment_t = 0;  ///< In [0, 1].
};

/// None when something is not finite or the ray has no direction.
std::optional<RayApproach> ray_segment_closest(const Ray& ray, const Vec3& a, const Vec3& b);

/// Where a ray meets a triangle: at `ray.at(t)`, which is a + u (b - a) + v (c - a).
struct TriangleHit {
  double t = 0;
  double u = 0;
  double v = 0;
};

/// Hits the triangle from either side, its edges included.
std::optional<TriangleHit> ray_triangle_hit(const Ray& ray, const Vec3& a, const Vec3& b, const Vec3& c);

/// The point where the ray meets the plane; none when it runs along the plane or away from it.
std::optional<Vec3> ray_plane_hit(const Ray& ray, const Plane& plane);

/// A finite ray made ready to be tested against many boxes, each grown by `margin`.
class RayBoxTest {
 public:
  explicit RayBoxTest(const Ray& ray, double margin = 0);

  /// The parameter at which the ray enters the box: 0 when it starts inside, infinity when it misses.
  double entry(const Aabb& box) const {
    double enter = 0;
    double leave = kInfinity;
    clip(box.min.x, box.max.x, origin_.x, reciprocal_.x, enter, leave);
    clip(box.min.y, box.max.y, origin_.y, reciprocal_.y, enter, leave);
    clip(box.min.z, box.max.z, origin_.z, reciprocal_.z, enter, leave);
    return enter <= leave * kRoundingAllowance ? enter : kInfinity;
  }

 private:
  /// Keeps rounding from turning a ray through a box's edge into a miss.
  static constexpr double kRoundingAllowance = 1 + 1e-15;

  /// A ray that runs within a side of the slab gives NaN here, which fails both comparisons and so clips nothing.
  void clip(double low, double high, double origin, double reciprocal, double& enter, double& leave) const {
    const double to_low = (low - margin_ - origin) * reciprocal;
    const double to_high = (high + margin_ - origin) * reciprocal;
    const double near = reciprocal < 0 ? to_high : to_low;
    const double far = reciprocal < 0 ? to_low : to_high;
    enter = near > enter ? near : enter;
    leave = far < leave ? far : leave;
  }

  Vec3 origin_;
  Vec3 reciprocal_;
  double margin_;
};

}  // namespace qm
