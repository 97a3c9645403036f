#pragma once

#include <bit>
#include <compare>
#include <concepts>
#include <cstdint>
#include <limits>

namespace qm {

/// `value` cut towards zero and held within the range of `Int`; NaN gives 0.
template <std::integral Int>
constexpr Int saturating_cast(double value) {
  using Limits = std::numeric_limits<Int>;
  if (value != value) return 0;
  if (value <= static_cast<double>(Limits::min())) return Limits::min();
  if (value >= static_cast<double>(Limits::max())) return Limits::max();
  return static_cast<Int>(value);
}

template <std::unsigned_integral Int>
constexpr Int saturating_add(Int a, std::type_identity_t<Int> b) {
  Int sum{};
  return __builtin_add_overflow(a, b, &sum) ? std::numeric_limits<Int>::max() : sum;
}

template <std::unsigned_integral Int>
constexpr Int saturating_sub(Int a, std::type_identity_t<Int> b) {
  return a > b ? a - b : 0;
}

template <std::unsigned_integral Int>
constexpr Int saturating_mul(Int a, std::type_identity_t<Int> b) {
  Int product{};
  return __builtin_mul_overflow(a, b, &product) ? std::numeric_limits<Int>::max() : product;
}

/// The total order of doubles: -NaN < -inf < ... < -0 < +0 < ... < +inf < NaN. Safe to sort by, whatever the values.
constexpr std::strong_ordering total_order(double a, double b) {
  const auto key = [](double value) {
    const auto bits = std::bit_cast<std::int64_t>(value);
    return bits < 0 ? bits ^ std::numeric_limits<std::int64_t>::max() : bits;
  };
  return key(a) <=> key(b);
}

/// `total_order` as a comparator.
inline constexpr auto total_less = [](double a, double b) { return total_order(a, b) < 0; };

}  // namespace qm
