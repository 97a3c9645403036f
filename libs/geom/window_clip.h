#pragma once

#include <array>
#include <optional>

#include "geom/aabb.h"
#include "geom/vec.h"

namespace qm {

/// The fractions of the way from `a` to `b` at which the segment enters and leaves `window`; none when it misses, or
/// when it passes so far out that rounding alone would move its ends by whole pixels.
std::optional<std::array<double, 2>> clip_to_window(Vec2 a, Vec2 b, const Aabb2& window);

}  // namespace qm
