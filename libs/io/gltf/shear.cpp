#include "io/gltf/shear.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <utility>

namespace qm {
namespace {

/// Axes whose cosine is below this are square, as far as the single precision of a reader can tell.
constexpr double kSquareCosine = 1e-6;
/// Each sweep squares the error that is left.
constexpr int kSweeps = 8;

constexpr std::pair<std::size_t, std::size_t> kAxisPairs[]{{0, 1}, {0, 2}, {1, 2}};

bool shears(const Mat4& transform) {
  return std::ranges::any_of(kAxisPairs, [&](auto pair) {
    const Vec3 a = transform.axis(pair.first);
    const Vec3 b = transform.axis(pair.second);
    return std::abs(dot(a, b)) > kSquareCosine * length(a) * length(b);
  });
}

/// The smallest turn in the plane of two axes after which `transform` keeps them square: a Jacobi rotation.
Mat4 squaring_turn(const Mat4& transform, std::size_t i, std::size_t j) {
  const Vec3 a = transform.axis(i);
  const Vec3 b = transform.axis(j);
  if (dot(a, b) == 0) return {};
  const double angle = std::atan(2 * dot(a, b) / (dot(a, a) - dot(b, b))) / 2;
  Mat4 turn;
  turn(i, i) = turn(j, j) = std::cos(angle);
  turn(j, i) = std::sin(angle);
  turn(i, j) = -turn(j, i);
  return turn;
}

}  // namespace

std::optional<ShearFactors> factor_shear(const Mat4& transform) {
  if (!shears(transform)) return std::nullopt;
  ShearFactors factors{transform, {}};
  for (int sweep = 0; sweep < kSweeps; ++sweep) {
    for (const auto& [i, j] : kAxisPairs) {
      const Mat4 turn = squaring_turn(factors.outer, i, j);
      factors = {factors.outer * turn, mat4_transpose(turn) * factors.inner};
    }
  }
  return factors;
}

}  // namespace qm
