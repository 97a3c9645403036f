#pragma once

#include <cmath>
#include <cstddef>
#include <limits>
#include <numbers>
#include <optional>

namespace qm {

inline constexpr double kInfinity = std::numeric_limits<double>::infinity();
inline constexpr double kPi = std::numbers::pi;
/// A full turn, in radians.
inline constexpr double kTau = 2 * kPi;
/// A vector shorter than this has no direction.
inline constexpr double kMinVectorLength = 1e-12;

constexpr double to_radians(double degrees) { return degrees * (kPi / 180); }
constexpr double to_degrees(double radians) { return radians * (180 / kPi); }

/// `t` held within [0, 1]; NaN gives 0.
constexpr double clamp01(double t) { return t > 0 ? (t < 1 ? t : 1) : 0; }

/// A point or direction in a plane.
struct Vec2 {
  double x = 0;
  double y = 0;

  bool operator==(const Vec2&) const = default;
};

constexpr Vec2 operator+(Vec2 a, Vec2 b) { return {a.x + b.x, a.y + b.y}; }
constexpr Vec2 operator-(Vec2 a, Vec2 b) { return {a.x - b.x, a.y - b.y}; }
constexpr Vec2 operator-(Vec2 v) { return {-v.x, -v.y}; }
constexpr Vec2 operator*(Vec2 v, double s) { return {v.x * s, v.y * s}; }
constexpr Vec2 operator*(double s, Vec2 v) { return v * s; }
constexpr Vec2 operator/(Vec2 v, double s) { return {v.x / s, v.y / s}; }
constexpr Vec2& operator+=(Vec2& a, Vec2 b) { return a = a + b; }
constexpr Vec2& operator-=(Vec2& a, Vec2 b) { return a = a - b; }
constexpr Vec2& operator*=(Vec2& v, double s) { return v = v * s; }
constexpr Vec2& operator/=(Vec2& v, double s) { return v = v / s; }

constexpr double dot(Vec2 a, Vec2 b) { return a.x * b.x + a.y * b.y; }
/// Positive when `b` lies counter-clockwise of `a`.
constexpr double cross(Vec2 a, Vec2 b) { return a.x * b.y - a.y * b.x; }
/// Twice the signed area of the triangle: positive when it runs counter-clockwise.
constexpr double orientation(Vec2 a, Vec2 b, Vec2 c) { return cross(b - a, c - a); }
/// `v` after a quarter turn counter-clockwise.
constexpr Vec2 left_normal(Vec2 v) { return {-v.y, v.x}; }
constexpr double length_squared(Vec2 v) { return dot(v, v); }
inline double length(Vec2 v) { return std::sqrt(dot(v, v)); }
constexpr double distance_squared(Vec2 a, Vec2 b) { return length_squared(a - b); }
inline double distance(Vec2 a, Vec2 b) { return length(a - b); }
constexpr Vec2 lerp(Vec2 a, Vec2 b, double t) { return a + (b - a) * t; }
constexpr Vec2 midpoint(Vec2 a, Vec2 b) { return (a + b) * 0.5; }
inline bool is_finite(Vec2 v) { return std::isfinite(v.x) && std::isfinite(v.y); }

/// A point or direction in space; model lengths are inches and z is up.
struct Vec3 {
  double x = 0;
  double y = 0;
  double z = 0;

  /// The component along axis 0 (x), 1 (y) or 2 (z).
  constexpr double operator[](std::size_t axis) const { return axis == 0 ? x : axis == 1 ? y : z; }
  constexpr double& operator[](std::size_t axis) { return axis == 0 ? x : axis == 1 ? y : z; }

  /// The point seen in plan.
  constexpr Vec2 xy() const { return {x, y}; }

  bool operator==(const Vec3&) const = default;
};

inline constexpr Vec3 kUnitX{1, 0, 0};
inline constexpr Vec3 kUnitY{0, 1, 0};
inline constexpr Vec3 kUnitZ{0, 0, 1};

/// The plan point `p` at height `z`.
constexpr Vec3 at_height(Vec2 p, double z) { return {p.x, p.y, z}; }

constexpr Vec3 operator+(const Vec3& a, const Vec3& b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3 operator-(const Vec3& a, const Vec3& b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3 operator-(const Vec3& v) { return {-v.x, -v.y, -v.z}; }
constexpr Vec3 operator*(const Vec3& v, double s) { return {v.x * s, v.y * s, v.z * s}; }
constexpr Vec3 operator*(double s, const Vec3& v) { return v * s; }
constexpr Vec3 operator/(const Vec3& v, double s) { return {v.x / s, v.y / s, v.z / s}; }
constexpr Vec3& operator+=(Vec3& a, const Vec3& b) { return a = a + b; }
constexpr Vec3& operator-=(Vec3& a, const Vec3& b) { return a = a - b; }
constexpr Vec3& operator*=(Vec3& v, double s) { return v = v * s; }
constexpr Vec3& operator/=(Vec3& v, double s) { return v = v / s; }

constexpr double dot(const Vec3& a, const Vec3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
constexpr double length_squared(const Vec3& v) { return dot(v, v); }
inline double length(const Vec3& v) { return std::sqrt(dot(v, v)); }
constexpr double distance_squared(const Vec3& a, const Vec3& b) { return length_squared(a - b); }
inline double distance(const Vec3& a, const Vec3& b) { return length(a - b); }
constexpr Vec3 lerp(const Vec3& a, const Vec3& b, double t) { return a + (b - a) * t; }
constexpr Vec3 midpoint(const Vec3& a, const Vec3& b) { return (a + b) * 0.5; }
inline bool is_finite(const Vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

/// The smaller of each pair of components; a NaN in `b` never wins.
constexpr Vec3 component_min(const Vec3& a, const Vec3& b) {
  return {b.x < a.x ? b.x : a.x, b.y < a.y ? b.y : a.y, b.z < a.z ? b.z : a.z};
}
/// The larger of each pair of components; a NaN in `b` never wins.
constexpr Vec3 component_max(const Vec3& a, const Vec3& b) {
  return {b.x > a.x ? b.x : a.x, b.y > a.y ? b.y : a.y, b.z > a.z ? b.z : a.z};
}
constexpr Vec3 component_product(const Vec3& a, const Vec3& b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
inline Vec3 component_abs(const Vec3& v) { return {std::abs(v.x), std::abs(v.y), std::abs(v.z)}; }

/// `v` without its part along the unit vector `axis`.
constexpr Vec3 perpendicular_part(const Vec3& v, const Vec3& axis) { return v - axis * dot(v, axis); }

/// `v` at unit length; none when it is not finite or shorter than `kMinVectorLength`.
inline std::optional<Vec3> vec3_normalize_checked(const Vec3& v) {
  const double size = length(v);
  if (!(size >= kMinVectorLength && size < kInfinity)) return std::nullopt;
  return v / size;
}

/// The same for a direction in a plane.
inline std::optional<Vec2> vec2_normalize_checked(Vec2 v) {
  const double size = length(v);
  if (!(size >= kMinVectorLength && size < kInfinity)) return std::nullopt;
  return v / size;
}

/// Whether the sine of the angle between `a` and `b` is at most `tolerance`. Opposite directions are parallel; a
/// vector without a direction is parallel to nothing.
bool vectors_parallel(const Vec3& a, const Vec3& b, double tolerance);

/// A unit vector at right angles to `v`, always the same for the same `v`; +x when `v` has no direction.
Vec3 any_perpendicular(const Vec3& v);

/// `v` turned by `angle` radians about the unit vector `axis` (right-hand rule).
Vec3 rotate_vector(const Vec3& v, const Vec3& axis, double angle);

/// `point` turned by `angle` radians about the line through `axis_point` along the unit vector `axis`.
Vec3 rotate_about_axis(const Vec3& point, const Vec3& axis_point, const Vec3& axis, double angle);

}  // namespace qm
