#pragma once

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "geom/vec.h"
#include "io/dxf/groups.h"

// The corner numbers of a face, shared by the reading of the groups and of the entities.
namespace qm {

/// Where codes 10 to 33 less 10 keep their value among a face's twelve corner numbers, three to a corner (x, y, z);
/// `kNoCorner` for the codes between, such as 14 to 19.
constexpr std::uint8_t kNoCorner = 0xFF;
constexpr auto kCornerSlots = [] {
  std::array<std::uint8_t, 24> slots{};
  for (std::size_t offset = 0; offset < slots.size(); ++offset) {
    slots[offset] = offset % 10 > 3 ? kNoCorner : static_cast<std::uint8_t>(offset % 10 * 3 + offset / 10);
  }
  return slots;
}();

/// The finite real of a corner text, NaN for none.
[[gnu::always_inline]] inline double corner_number(const DxfTextKey& key, bool found, DxfRecentNumbers& recent) {
  return found ? recent.real(key) : std::numeric_limits<double>::quiet_NaN();
}

/// The points of bases 0 to 3 from the keys of the first texts of their twelve codes (x, y and z of each corner in
/// turn), where bit `slot` of `found` tells that there is one; a corner whose x is NaN is none.
[[gnu::always_inline]] inline std::array<Vec3, 4> corners_of_keys(const std::array<DxfTextKey, 12>& keys,
                                                                  std::uint32_t found, DxfRecentNumbers& recent) {
  const auto has = [&](std::size_t slot) { return (found >> slot & 1) != 0; };
  const auto same_text = [&](std::size_t a, std::size_t b) {
    return has(a) ? has(b) && keys[a].same_text(keys[b]) : !has(b);
  };
  constexpr double kNone = std::numeric_limits<double>::quiet_NaN();
  std::array<Vec3, 4> corners;
#pragma GCC unroll 4
  for (std::size_t i = 0; i < corners.size(); ++i) {
    const std::size_t first = 3 * i;
    // A triangle is written as a face whose last corner repeats the one before it: the same texts read the same.
    if (i > 0 && same_text(first, first - 3) && same_text(first + 1, first - 2) && same_text(first + 2, first - 1)) {
      corners[i] = corners[i - 1];
      continue;
    }
    const double x = corner_number(keys[first], has(first), recent);
    const double y = corner_number(keys[first + 1], has(first + 1), recent);
    if (std::isnan(x) || std::isnan(y)) {
      corners[i] = {kNone, 0, 0};
      continue;
    }
    const double z = corner_number(keys[first + 2], has(first + 2), recent);
    corners[i] = {x, y, std::isnan(z) ? 0 : z};
  }
  return corners;
}

}  // namespace qm
