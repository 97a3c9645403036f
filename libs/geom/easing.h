#pragma once

#include <algorithm>
#include <cmath>
#include <concepts>

namespace qm {

/// The value a fraction `t` of the way from `a` to `b`, for numbers, vectors and colours alike.
template <class T, std::floating_point Real>
constexpr T mix(const T& a, const T& b, Real t) {
  return a + (b - a) * t;
}

/// `t` clamped to 0..1 and eased, so that it leaves 0 and reaches 1 with no slope.
template <std::floating_point Real>
constexpr Real smoothstep(Real t) {
  t = std::clamp<Real>(t, 0, 1);
  return t * t * (3 - 2 * t);
}

/// What `x` has beyond the whole number below it.
template <std::floating_point Real>
Real fract(Real x) {
  return x - std::floor(x);
}

}  // namespace qm
