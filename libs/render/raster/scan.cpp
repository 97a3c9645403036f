/*
 * Sets up triangles as three planes that are zero or more inside, and lines as evenly spaced
 * points, so that either can be cut down to a band of rows.
 */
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
  // So flat a line would make the division below blow up, so it is taken whole or not at all.
  if (std::abs(span_.y) < 1) return rows.within(this->rows()).empty() ? PixelRange{} : all;
  const double enters = (rows.begin - from_.y) / span_.y * last_;
  const double leaves = (rows.end - from_.y) / span_.y * last_;
  // One step of margin absorbs rounding: y from 0 to 10 in 10 steps, rows 3..5, gives steps 2..6.
  return centres_between(std::min(enters, leaves) - 1, std::max(enters, leaves) + 1, all);
}

}  // namespace qm
