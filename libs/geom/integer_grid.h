#pragma once

#include <cstdint>
#include <optional>

#include "geom/aabb.h"
#include "geom/vec.h"

namespace qm {

/// A point of an `IntegerGrid`.
struct GridPoint {
  std::int64_t x = 0;
  std::int64_t y = 0;

  bool operator==(const GridPoint&) const = default;

  friend constexpr GridPoint operator-(GridPoint a, GridPoint b) { return {a.x - b.x, a.y - b.y}; }
  friend constexpr std::int64_t dot(GridPoint a, GridPoint b) { return a.x * b.x + a.y * b.y; }
  friend constexpr std::int64_t cross(GridPoint a, GridPoint b) { return a.x * b.y - a.y * b.x; }
};

/// Whole-number coordinates for a region of the plane, for algorithms that need exact arithmetic. The step is a power
/// of two, so that round coordinates come back unchanged.
class IntegerGrid {
 public:
  /// The finest grid on which `bounds` reach at most 2^`bits` steps from their centre. None when they have no extent,
  /// or one beyond the range of doubles.
  static std::optional<IntegerGrid> covering(const Aabb2& bounds, int bits);

  /// Grid steps for each unit of length.
  double scale() const { return scale_; }

  /// The grid point nearest to `point`, which lies within the bounds.
  GridPoint snap(Vec2 point) const;
  Vec2 position(GridPoint point) const;

 private:
  IntegerGrid(Vec2 centre, double scale) : centre_(centre), scale_(scale) {}

  Vec2 centre_;
  double scale_;
};

}  // namespace qm
