#include "geom/ray.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

/// How far outside a triangle, in barycentric terms, a hit may lie, so that no ray slips between two neighbours.
constexpr double kEdgeSlack = 1e-12;

/// `t` raised to 0 when it is negative or NaN.
double not_behind(double t) { return t > 0 ? t : 0; }

bool is_ahead(double t) { return t >= 0 && t < kInfinity; }

}  // namespace

std::optional<Ray> ray_new(const Vec3& origin, const Vec3& direction) {
  const auto unit = vec3_normalize_checked(direction);
  if (!unit || !is_finite(origin)) return std::nullopt;
  return Ray{origin, *unit};
}

std::optional<RayApproach> ray_segment_closest(const Ray& ray, const Vec3& a, const Vec3& b) {
  if (!is_finite(ray.origin) || !is_finite(ray.direction) || !is_finite(a) || !is_finite(b)) return std::nullopt;
  const Vec3& u = ray.direction;
  const Vec3 v = b - a;
  const double uu = dot(u, u);
  if (uu <= 0) return std::nullopt;
  const double uv = dot(u, v);
  const double vv = dot(v, v);
  const double u_gap = dot(u, ray.origin - a);
  const double v_gap = dot(v, ray.origin - a);
  const auto nearest_on_segment = [&](double ray_t) { return vv > 0 ? clamp01((ray_t * uv + v_gap) / vv) : 0; };

  // Start where the two lines pass closest, then let each side's limits correct the other.
  const double determinant = uu * vv - uv * uv;
  const double on_lines = determinant > 1e-18 * uu * vv ? not_behind((uv * v_gap - vv * u_gap) / determinant) : 0;
  const double ray_t = not_behind((nearest_on_segment(on_lines) * uv - u_gap) / uu);
  const double segment_t = nearest_on_segment(ray_t);

  const double gap = distance(ray.at(ray_t), a + v * segment_t);
  if (!std::isfinite(gap)) return std::nullopt;
  return RayApproach{gap, ray_t, segment_t};
}

// The method of Möller and Trumbore.
std::optional<TriangleHit> ray_triangle_hit(const Ray& ray, const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 ab = b - a;
  const Vec3 ac = c - a;
  const Vec3 p = cross(ray.direction, ac);
  const double determinant = dot(ab, p);
  if (!std::isfinite(determinant)) return std::nullopt;

  const Vec3 from_a = ray.origin - a;
  const double u = dot(from_a, p) / determinant;
  if (!(u >= -kEdgeSlack && u <= 1 + kEdgeSlack)) return std::nullopt;
  const Vec3 q = cross(from_a, ab);
  const double v = dot(ray.direction, q) / determinant;
  if (!(v >= -kEdgeSlack && u + v <= 1 + kEdgeSlack)) return std::nullopt;
  const double t = dot(ac, q) / determinant;
  if (!is_ahead(t)) return std::nullopt;

  // A ray within the triangle's plane does not hit it. This comes last because its three roots are the dearest part.
  const double scale = std::max(length(ray.direction) * length(ab) * length(ac), 1e-300);
  if (std::abs(determinant) <= 1e-14 * scale) return std::nullopt;
  return TriangleHit{t, u, v};
}

std::optional<Vec3> ray_plane_hit(const Ray& ray, const Plane& plane) {
  const double approach = dot(plane.normal, ray.direction);
  if (!std::isfinite(approach) || std::abs(approach) < kMinVectorLength) return std::nullopt;
  const double t = -plane.signed_distance(ray.origin) / approach;
  const Vec3 point = ray.at(t);
  if (!is_ahead(t) || !is_finite(point)) return std::nullopt;
  return point;
}

RayBoxTest::RayBoxTest(const Ray& ray, double margin)
    : origin_(ray.origin),
      reciprocal_{1 / ray.direction.x, 1 / ray.direction.y, 1 / ray.direction.z},
      margin_(margin) {}

}  // namespace qm
