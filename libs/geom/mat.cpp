#include "geom/mat.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace qm {
namespace {

/// A pivot at most this fraction of the matrix's largest entry counts as zero.
constexpr double kSingularPivot = 1e-14;

/// `transform` with `point` in the place of the origin.
Mat4 about_point(const Vec3& point, const Mat4& transform) {
  return mat4_translation(point) * transform * mat4_translation(-point);
}

double largest_entry(const Mat4& m) {
  double largest = 0;
  for (const double entry : m.m) largest = std::max(largest, std::abs(entry));
  return largest;
}

/// The row, from the diagonal down, with the largest entry in `column`.
std::size_t pivot_row(const Mat4& m, std::size_t column) {
  std::size_t best = column;
  for (std::size_t row = column + 1; row < 4; ++row) {
    if (std::abs(m(row, column)) > std::abs(m(best, column))) best = row;
  }
  return best;
}

/// The determinant of the lower three rows within the columns `a`, `b` and `c`.
double lower_minor(const Mat4& m, std::size_t a, std::size_t b, std::size_t c) {
  const auto row = [&](std::size_t r) { return Vec3{m(r, a), m(r, b), m(r, c)}; };
  return dot(row(1), cross(row(2), row(3)));
}

}  // namespace

Mat4 mat4_scale_about_point(const Vec3& centre, const Vec3& factors) {
  return about_point(centre, mat4_scale(factors));
}

std::optional<Mat4> mat4_rotation(const Vec3& axis, double angle) {
  const auto unit = vec3_normalize_checked(axis);
  if (!unit || !std::isfinite(angle)) return std::nullopt;
  const auto [x, y, z] = *unit;
  const double c = std::cos(angle);
  const double s = std::sin(angle);
  const double t = 1 - c;
  return mat4_from_axes({},  //
                        {t * x * x + c, t * x * y + s * z, t * x * z - s * y},
                        {t * x * y - s * z, t * y * y + c, t * y * z + s * x},
                        {t * x * z + s * y, t * y * z - s * x, t * z * z + c});
}

std::optional<Mat4> mat4_rotation_about_line(const Vec3& point, const Vec3& direction, double angle) {
  const auto rotation = mat4_rotation(direction, angle);
  if (!rotation) return std::nullopt;
  return about_point(point, *rotation);
}

Mat4 mat4_mul(const Mat4& a, const Mat4& b) {
  Mat4 product;
  for (std::size_t r = 0; r < 4; ++r) {
    for (std::size_t c = 0; c < 4; ++c) {
      product(r, c) = a(r, 0) * b(0, c) + a(r, 1) * b(1, c) + a(r, 2) * b(2, c) + a(r, 3) * b(3, c);
    }
  }
  return product;
}

Mat4 mat4_transpose(const Mat4& m) {
  Mat4 transposed;
  for (std::size_t i = 0; i < 16; ++i) transposed.m[i] = m(i % 4, i / 4);
  return transposed;
}

// Gauss-Jordan elimination with partial pivoting. Once a column is eliminated, `work` is never read in it or in the
// columns before it again, so only the columns after it are carried along.
std::optional<Mat4> mat4_inverse(const Mat4& m) {
  if (!mat4_is_finite(m)) return std::nullopt;
  const double threshold = kSingularPivot * largest_entry(m);
  Mat4 work = m;
  Mat4 inverse;
  // Unrolled, every loop below has a fixed range.
#pragma GCC unroll 4
  for (std::size_t column = 0; column < 4; ++column) {
    const std::size_t chosen = pivot_row(work, column);
    const double pivot = work(chosen, column);
    if (std::abs(pivot) <= threshold) return std::nullopt;
    if (chosen != column) {
      for (std::size_t c = column; c < 4; ++c) std::swap(work(column, c), work(chosen, c));
      for (std::size_t c = 0; c < 4; ++c) std::swap(inverse(column, c), inverse(chosen, c));
    }
    for (std::size_t c = column + 1; c < 4; ++c) work(column, c) /= pivot;
    for (std::size_t c = 0; c < 4; ++c) inverse(column, c) /= pivot;
    for (std::size_t row = 0; row < 4; ++row) {
      if (row == column) continue;
      const double factor = work(row, column);
      for (std::size_t c = column + 1; c < 4; ++c) work(row, c) -= factor * work(column, c);
      for (std::size_t c = 0; c < 4; ++c) inverse(row, c) -= factor * inverse(column, c);
    }
  }
  if (!mat4_is_finite(inverse)) return std::nullopt;
  return inverse;
}

double mat4_determinant(const Mat4& m) {
  return m(0, 0) * lower_minor(m, 1, 2, 3) - m(0, 1) * lower_minor(m, 0, 2, 3) + m(0, 2) * lower_minor(m, 0, 1, 3) -
         m(0, 3) * lower_minor(m, 0, 1, 2);
}

bool mat4_is_finite(const Mat4& m) {
  return std::ranges::all_of(m.m, [](double entry) { return std::isfinite(entry); });
}

bool mat4_is_identity(const Mat4& m, double tolerance) {
  return std::ranges::equal(m.m, Mat4{}.m, [tolerance](double a, double b) { return std::abs(a - b) <= tolerance; });
}

std::optional<Vec3> mat4_transform_normal(const Mat4& m, const Vec3& normal) {
  const auto inverse = mat4_inverse(m);
  if (!inverse) return std::nullopt;
  return vec3_normalize_checked(mat4_transform_vector(mat4_transpose(*inverse), normal));
}

}  // namespace qm
