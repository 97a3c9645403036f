#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <optional>

#include "geom/vec.h"

namespace qm {

/// A 4x4 transform of column vectors (p' = M p), stored row by row: the translation is at 3, 7 and 11 and the
/// projective row at 12 to 15. `Mat4{}` is the identity.
struct Mat4 {
  std::array<double, 16> m{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

  constexpr double operator()(std::size_t row, std::size_t column) const { return m[4 * row + column]; }
  constexpr double& operator()(std::size_t row, std::size_t column) { return m[4 * row + column]; }

  /// Where the unit vector of axis 0 (x), 1 (y) or 2 (z) is carried.
  constexpr Vec3 axis(std::size_t index) const { return {m[index], m[4 + index], m[8 + index]}; }
  /// Where an affine transform carries the origin.
  constexpr Vec3 translation() const { return {m[3], m[7], m[11]}; }

  bool operator==(const Mat4&) const = default;
};

/// The affine transform that carries the world's axes to `x`, `y` and `z` and its origin to `origin`.
constexpr Mat4 mat4_from_axes(const Vec3& origin, const Vec3& x, const Vec3& y, const Vec3& z) {
  return {{x.x, y.x, z.x, origin.x, x.y, y.y, z.y, origin.y, x.z, y.z, z.z, origin.z, 0, 0, 0, 1}};
}

constexpr Mat4 mat4_translation(const Vec3& offset) { return mat4_from_axes(offset, kUnitX, kUnitY, kUnitZ); }

/// Scales about the origin by a factor for each axis.
constexpr Mat4 mat4_scale(const Vec3& factors) {
  return mat4_from_axes({}, {factors.x, 0, 0}, {0, factors.y, 0}, {0, 0, factors.z});
}

/// Scales about `centre` by a factor for each axis; zero and negative factors pass.
Mat4 mat4_scale_about_point(const Vec3& centre, const Vec3& factors);

/// Turns by `angle` radians about `axis` through the origin (right-hand rule); none when the axis has no direction or
/// the angle is not finite.
std::optional<Mat4> mat4_rotation(const Vec3& axis, double angle);

/// The same about the line through `point` along `direction`.
std::optional<Mat4> mat4_rotation_about_line(const Vec3& point, const Vec3& direction, double angle);

/// The transform that applies `b` first and then `a`.
Mat4 mat4_mul(const Mat4& a, const Mat4& b);
inline Mat4 operator*(const Mat4& a, const Mat4& b) { return mat4_mul(a, b); }

Mat4 mat4_transpose(const Mat4& m);

/// None when an entry is not finite or the matrix is singular: a pivot of at most 1e-14 times its largest entry.
std::optional<Mat4> mat4_inverse(const Mat4& m);

/// The factor by which `m` scales volumes; negative when it mirrors.
double mat4_determinant(const Mat4& m);

bool mat4_is_finite(const Mat4& m);

/// Whether no entry differs from the identity's by more than `tolerance`.
bool mat4_is_identity(const Mat4& m, double tolerance);

/// Carries a direction: no translation, no projection, no change to unit length.
constexpr Vec3 mat4_transform_vector(const Mat4& t, const Vec3& v) {
  return {t.m[0] * v.x + t.m[1] * v.y + t.m[2] * v.z, t.m[4] * v.x + t.m[5] * v.y + t.m[6] * v.z,
          t.m[8] * v.x + t.m[9] * v.y + t.m[10] * v.z};
}

/// Carries a point, dividing by w unless w vanishes.
inline Vec3 mat4_transform_point(const Mat4& t, const Vec3& p) {
  const Vec3 carried = mat4_transform_vector(t, p) + t.translation();
  const double w = t.m[12] * p.x + t.m[13] * p.y + t.m[14] * p.z + t.m[15];
  return w != 1 && std::abs(w) > 1e-300 ? carried / w : carried;
}

/// Carries a surface normal, by the transposed inverse, and gives it unit length; none when `m` is singular.
std::optional<Vec3> mat4_transform_normal(const Mat4& m, const Vec3& normal);

}  // namespace qm
