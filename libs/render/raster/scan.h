#pragma once

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "geom/aabb.h"
#include "geom/vec.h"
#include "geom/window_clip.h"

// Which pixels a triangle or a line covers. Both can be asked for some rows only, at the cost of those rows.

namespace qm {

/// The rows, columns or steps from `begin` up to `end`.
struct PixelRange {
  int begin = 0, end = 0;

  constexpr bool empty() const { return begin >= end; }
  constexpr int size() const { return end - begin; }
  constexpr bool contains(int index) const { return begin <= index && index < end; }
  constexpr PixelRange within(PixelRange limits) const {
    return {std::max(begin, limits.begin), std::min(end, limits.end)};
  }
};

constexpr Vec2 pixel_centre(int x, int y) { return {x + 0.5, y + 0.5}; }

/// The pixels of `limits` whose centres lie from `low` to `high`.
inline PixelRange centres_between(double low, double high, PixelRange limits) {
  const double first = std::max<double>(limits.begin, std::ceil(low - 0.5));
  const double end = std::min<double>(limits.end, std::floor(high + 0.5));
  return first < end ? PixelRange{static_cast<int>(first), static_cast<int>(end)} : PixelRange{};
}

/// A quantity that changes evenly over the screen.
struct ScreenPlane {
  Vec2 origin;
  double value = 0;  ///< At `origin`.
  Vec2 gradient;

  constexpr double at(Vec2 pixel) const { return value + dot(gradient, pixel - origin); }
};

/// A triangle covers the pixels whose centres lie in it or on its sides.
class TriangleScan {
 public:
  /// None when the triangle has no area or is not finite.
  static std::optional<TriangleScan> of(Vec2 a, Vec2 b, Vec2 c);

  /// The rows of `limits` in which a shape with these bounds may cover a pixel.
  static PixelRange rows_of(const Aabb2& bounds, PixelRange limits) {
    return centres_between(bounds.min.y - kRowSlack, bounds.max.y + kRowSlack, limits);
  }

  PixelRange rows(PixelRange limits) const { return rows_of(bounds_, limits); }

  /// The covered pixels of row `y`.
  PixelRange columns(int y, PixelRange limits) const {
    double low = bounds_.min.x - 1;
    double high = bounds_.max.x + 1;
    for (const ScreenPlane& weight : weights_) {
      const double spare = weight.value + weight.gradient.y * (y + 0.5 - weight.origin.y) + kWeightSlack;
      if (weight.gradient.x > 0) {
        low = std::max(low, weight.origin.x - spare / weight.gradient.x);
      } else if (weight.gradient.x < 0) {
        high = std::min(high, weight.origin.x - spare / weight.gradient.x);
      } else if (spare < 0) {
        return {};
      }
    }
    return centres_between(low, high, limits);
  }

  /// The plane through these values at the three corners.
  ScreenPlane interpolate(double a, double b, double c) const {
    return {weights_[0].origin, a, weights_[1].gradient * (b - a) + weights_[2].gradient * (c - a)};
  }

 private:
  /// Keeps rounding from opening a crack between two triangles.
  static constexpr double kWeightSlack = 1e-9;
  static constexpr double kRowSlack = 1e-4;

  std::array<ScreenPlane, 3> weights_;  ///< Barycentric.
  Aabb2 bounds_;
};

/// A line as points at most one pixel apart, numbered from 0 to `last`.
class LineSteps {
 public:
  LineSteps() = default;
  /// The ends must be near enough to the screen that the steps can be counted.
  LineSteps(Vec2 from, Vec2 to);

  int last() const { return last_; }
  double fraction(int step) const { return static_cast<double>(step) / last_; }
  Vec2 at(int step) const { return from_ + span_ * fraction(step); }
  double step_length() const { return length(span_) / last_; }
  bool is_flat() const { return std::abs(span_.x) >= std::abs(span_.y); }

  /// The rows that the points fall in.
  PixelRange rows() const;
  /// The steps whose points may fall in these rows.
  PixelRange steps_in(PixelRange rows) const;

 private:
  Vec2 from_;
  Vec2 span_;
  int last_ = 1;
};

/// The pixel that a coordinate near the screen falls in.
inline int pixel_of(double coordinate) { return static_cast<int>(std::floor(coordinate)); }

}  // namespace qm
