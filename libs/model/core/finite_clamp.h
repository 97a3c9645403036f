#pragma once

#include <algorithm>
#include <cmath>
#include <type_traits>

namespace qm {

/// `value` held within `low` and `high`; `fallback` when it is not finite.
template <class Number>
Number finite_clamp(Number value, std::type_identity_t<Number> low, std::type_identity_t<Number> high,
                    std::type_identity_t<Number> fallback) {
  return std::isfinite(value) ? std::clamp(value, low, high) : fallback;
}

}  // namespace qm
