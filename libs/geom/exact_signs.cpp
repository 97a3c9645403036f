#include "geom/exact_signs.h"

#include <array>
#include <cmath>
#include <cstddef>

namespace qm {
namespace {

/// Half the gap between 1 and the next double: the most by which one rounding can be off, relative to its result.
constexpr double kUnitRoundoff = 0x1p-53;

/// Bounds on the rounding error of the determinants as first worked out, relative to the sum of the magnitudes of their
/// terms. Each term takes three or four roundings on its way (the differences, the products, the sums), and the sum of
/// them one more; these are the first-order counts with room to spare for the higher orders.
constexpr double kOrient2dBound = 5 * kUnitRoundoff;
constexpr double kOrient3dBound = 9 * kUnitRoundoff;

/// A number held exactly as a sum of doubles whose nonzero terms rise in magnitude and whose bits do not overlap, so
/// that the largest nonzero term has the sign of the whole.
template <std::size_t N>
struct Expansion {
  std::array<double, N> terms{};
  std::size_t size = 0;

  void push(double term) {
    if (term != 0) terms[size++] = term;
  }

  int sign() const {
    if (size == 0) return 0;
    const double top = terms[size - 1];
    return top > 0 ? 1 : top < 0 ? -1 : 0;
  }
};

/// `a + b` as `high` + `low`, exactly: `high` is the rounded sum and `low` what the rounding lost.
void two_sum(double a, double b, double& high, double& low) {
  high = a + b;
  const double b_part = high - a;
  const double a_part = high - b_part;
  low = (a - a_part) + (b - b_part);
}

/// Within these magnitudes the split product below is exact: the split cannot overflow, nor its partial products fall
/// below the normal range, where they would lose bits.
constexpr double kLargestSplitFactor = 0x1p995;
constexpr double kLargestSplitProduct = 0x1p1000;
constexpr double kSmallestSplitProduct = 0x1p-800;

/// `a` as `high` + `low`, each of at most 26 significant bits, so that the product of any two halves is exact.
void split(double a, double& high, double& low) {
  const double scaled = (0x1p27 + 1) * a;
  high = scaled - (scaled - a);
  low = a - high;
}

/// `a * b` as `high` + `low`, exactly: the loss of one rounding of a product is itself a double. It is what is left
/// when the products of the halves are taken from the rounded product, largest first, each difference exact. Out of
/// the split's range, which no model's coordinates come near, a fused multiply-add gives the same.
void two_product(double a, double b, double& high, double& low) {
  high = a * b;
  const double magnitude = std::abs(high);
  if (!(magnitude >= kSmallestSplitProduct && magnitude <= kLargestSplitProduct && std::abs(a) <= kLargestSplitFactor &&
        std::abs(b) <= kLargestSplitFactor)) [[unlikely]] {
    low = std::fma(a, b, -high);
    return;
  }
  double a_high = 0, a_low = 0, b_high = 0, b_low = 0;
  split(a, a_high, a_low);
  split(b, b_high, b_low);
  low = a_low * b_low - (((high - a_high * b_high) - a_low * b_high) - a_high * b_low);
}

Expansion<2> difference(double a, double b) {
  double high = 0;
  double low = 0;
  two_sum(a, -b, high, low);
  Expansion<2> e;
  e.push(low);
  e.push(high);
  return e;
}

/// `e + f`: each term of `f` is added in turn, carrying what is left over up through the terms of the sum so far.
template <std::size_t N, std::size_t M>
Expansion<N + M> sum(const Expansion<N>& e, const Expansion<M>& f) {
  Expansion<N + M> total;
  for (std::size_t i = 0; i < e.size; ++i) total.terms[total.size++] = e.terms[i];
  for (std::size_t j = 0; j < f.size; ++j) {
    double carry = f.terms[j];
    Expansion<N + M> grown;
    for (std::size_t i = 0; i < total.size; ++i) {
      double low = 0;
      two_sum(carry, total.terms[i], carry, low);
      grown.push(low);
    }
    grown.push(carry);
    total = grown;
  }
  return total;
}

template <std::size_t N>
Expansion<N> negated(Expansion<N> e) {
  for (std::size_t i = 0; i < e.size; ++i) e.terms[i] = -e.terms[i];
  return e;
}

/// `e * b`: each term's product, split exactly into two, is added into the running sum from the smallest up.
template <std::size_t N>
Expansion<2 * N> scaled(const Expansion<N>& e, double b) {
  Expansion<2 * N> product;
  if (e.size == 0) return product;
  double carry = 0;
  double low = 0;
  two_product(e.terms[0], b, carry, low);
  product.push(low);
  for (std::size_t i = 1; i < e.size; ++i) {
    double term_high = 0;
    double term_low = 0;
    two_product(e.terms[i], b, term_high, term_low);
    two_sum(carry, term_low, carry, low);
    product.push(low);
    two_sum(term_high, carry, carry, low);
    product.push(low);
  }
  product.push(carry);
  return product;
}

template <std::size_t N, std::size_t M>
Expansion<2 * N * M> product(const Expansion<N>& e, const Expansion<M>& f) {
  Expansion<2 * N * M> total;
  for (std::size_t j = 0; j < f.size; ++j) {
    const auto grown = sum(total, scaled(e, f.terms[j]));
    // The sum of two parts never holds more terms than the whole product can.
    total.size = 0;
    for (std::size_t i = 0; i < grown.size; ++i) total.push(grown.terms[i]);
  }
  return total;
}

/// `p * q - r * s`, exactly, from differences held exactly.
Expansion<16> exact_minor(const Expansion<2>& p, const Expansion<2>& q, const Expansion<2>& r, const Expansion<2>& s) {
  return sum(product(p, q), negated(product(r, s)));
}

int sign_of(double value) { return value > 0 ? 1 : value < 0 ? -1 : 0; }

}  // namespace

int orient2d_sign(Vec2 a, Vec2 b, Vec2 c) {
  const double left = (a.x - c.x) * (b.y - c.y);
  const double right = (a.y - c.y) * (b.x - c.x);
  const double determinant = left - right;
  if (std::abs(determinant) > kOrient2dBound * (std::abs(left) + std::abs(right))) return sign_of(determinant);
  if (!std::isfinite(determinant)) return 0;
  return exact_minor(difference(a.x, c.x), difference(b.y, c.y), difference(a.y, c.y), difference(b.x, c.x)).sign();
}

int orient3d_sign(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d) {
  const Vec3 ad = a - d;
  const Vec3 bd = b - d;
  const Vec3 cd = c - d;
  const double bc = bd.y * cd.z - bd.z * cd.y;
  const double ca = cd.y * ad.z - cd.z * ad.y;
  const double ab = ad.y * bd.z - ad.z * bd.y;
  const double determinant = ad.x * bc + bd.x * ca + cd.x * ab;
  const double magnitude = std::abs(ad.x) * (std::abs(bd.y * cd.z) + std::abs(bd.z * cd.y)) +
                           std::abs(bd.x) * (std::abs(cd.y * ad.z) + std::abs(cd.z * ad.y)) +
                           std::abs(cd.x) * (std::abs(ad.y * bd.z) + std::abs(ad.z * bd.y));
  if (std::abs(determinant) > kOrient3dBound * magnitude) return sign_of(determinant);
  if (!std::isfinite(determinant)) return 0;
  const std::array<Expansion<2>, 3> x{difference(a.x, d.x), difference(b.x, d.x), difference(c.x, d.x)};
  const std::array<Expansion<2>, 3> y{difference(a.y, d.y), difference(b.y, d.y), difference(c.y, d.y)};
  const std::array<Expansion<2>, 3> z{difference(a.z, d.z), difference(b.z, d.z), difference(c.z, d.z)};
  const auto cofactor = [&](std::size_t i, std::size_t j, std::size_t k) {
    return product(exact_minor(y[j], z[k], z[j], y[k]), x[i]);
  };
  return sum(sum(cofactor(0, 1, 2), cofactor(1, 2, 0)), cofactor(2, 0, 1)).sign();
}

}  // namespace qm
