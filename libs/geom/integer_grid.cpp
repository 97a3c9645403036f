/*
 * Converts between doubles and whole steps around a centre, both ways with the power-of-two scale
 * that `covering` picks.
 */
#include "geom/integer_grid.h"

#include <algorithm>
#include <cmath>

namespace qm {

std::optional<IntegerGrid> IntegerGrid::covering(const Aabb2& bounds, int bits) {
  const double finest = std::ldexp(2, bits) / std::max(bounds.size().x, bounds.size().y);
  if (!(finest > 0 && finest < kInfinity)) return std::nullopt;
  // Rounding down, 10 bits over an extent of 10 turn 204.8 into 128 steps a unit.
  const double scale = std::ldexp(1, std::ilogb(finest));
  const Vec2 middle = (bounds.min * 0.5 + bounds.max * 0.5) * scale;
  // With the centre on a whole step, multiples of the step snap exactly.
  const Vec2 centre = Vec2{std::round(middle.x), std::round(middle.y)} / scale;
  if (!is_finite(centre)) return std::nullopt;
  return IntegerGrid(centre, scale);
}

GridPoint IntegerGrid::snap(Vec2 point) const {
  const Vec2 steps = (point - centre_) * scale_;
  return {std::llround(steps.x), std::llround(steps.y)};
}

Vec2 IntegerGrid::position(GridPoint point) const {
  return centre_ + Vec2{static_cast<double>(point.x), static_cast<double>(point.y)} / scale_;
}

}  // namespace qm
