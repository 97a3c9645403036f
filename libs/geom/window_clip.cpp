#include "geom/window_clip.h"

#include <algorithm>

namespace qm {

std::optional<std::array<double, 2>> clip_to_window(Vec2 a, Vec2 b, const Aabb2& window) {
  double enter = 0;
  double leave = 1;
  const auto clip = [&](double from, double span, double low, double high) {
    if (span == 0) return low <= from && from <= high;
    const double to_low = (low - from) / span;
    const double to_high = (high - from) / span;
    enter = std::max(enter, std::min(to_low, to_high));
    leave = std::min(leave, std::max(to_low, to_high));
    return enter <= leave;
  };
  const Vec2 span = b - a;
  if (!is_finite(span) || !clip(a.x, span.x, window.min.x, window.max.x) ||
      !clip(a.y, span.y, window.min.y, window.max.y)) {
    return std::nullopt;
  }
  // So far out that rounding alone moves the ends by whole pixels, nothing can be said about where the line runs.
  const Aabb2 nearby = window.grown(1);
  if (!nearby.contains(lerp(a, b, enter)) || !nearby.contains(lerp(a, b, leave))) return std::nullopt;
  return std::array{enter, leave};
}

}  // namespace qm
