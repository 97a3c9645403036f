#include "render/raster/scan.h"

namespace qm {

std::optional<TriangleScan> TriangleScan::of(Vec2 a, Vec2 b, Vec2 c) {
  const double area = orientation(a, b, c);
  if (!std::isfinite(area) || std::abs(area) < 1e-12) return std::nullopt;
  const double scale = 1 / area;
  TriangleScan scan;
  scan.weights_ = {
      {{a, 1, left_normal(c - b) * scale}, {a, 0, left_normal(a - c) * scale}, {a, 0, left_normal(b - a) * scale}}};
  for (const Vec2 corner : {a, b, c}) scan.bounds_.add(corner);
  return scan;
}

LineSteps::LineSteps(Vec2 from, Vec2 to)
    : from_(from),
      span_(to - from),
      last_(static_cast<int>(std::clamp(std::ceil(std::max(std::abs(span_.x), std::abs(span_.y))), 1.0, 65'536.0))) {}

PixelRange LineSteps::rows() const {
  const double end = at(last_).y;
  return {pixel_of(std::min(from_.y, end)), pixel_of(std::max(from_.y, end)) + 1};
}

PixelRange LineSteps::steps_in(PixelRange rows) const {
  const PixelRange all{0, last_ + 1};
  if (std::abs(span_.y) < 1) return rows.within(this->rows()).empty() ? PixelRange{} : all;
  const double enters = (rows.begin - from_.y) / span_.y * last_;
  const double leaves = (rows.end - from_.y) / span_.y * last_;
  return centres_between(std::min(enters, leaves) - 1, std::max(enters, leaves) + 1, all);
}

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
