/*
 * Holds the plain geometry of the layout: rectangles stored as two corners, margins that shrink
 * them, and anchors that name a point in them by fractions. Operations return new values and leave
 * their operands alone. None of them puts the corners in order, so shrinking or intersecting may
 * yield a rectangle whose max lies before its min; `empty()` tells.
 */
#pragma once

#include <algorithm>

#include "geom/vec.h"

namespace qm::ui::kit {

/// Space on the four sides of something, in points.
struct Margin {
  double left = 0;
  double top = 0;
  double right = 0;
  double bottom = 0;

  static constexpr Margin all(double size) { return {size, size, size, size}; }
  static constexpr Margin symmetric(double x, double y) { return {x, y, x, y}; }
  // What the margin adds to the width and height of its content, both sides together.
  constexpr Vec2 size() const { return {left + right, top + bottom}; }
};

/// A place within a rectangle, from (0, 0) at its top-left corner to (1, 1).
struct Anchor {
  double x = 0;
  double y = 0;
};

inline constexpr Anchor kTopLeft{0, 0};
inline constexpr Anchor kTopCentre{0.5, 0};
inline constexpr Anchor kTopRight{1, 0};
inline constexpr Anchor kLeftCentre{0, 0.5};
inline constexpr Anchor kCentre{0.5, 0.5};
inline constexpr Anchor kRightCentre{1, 0.5};
inline constexpr Anchor kBottomLeft{0, 1};
inline constexpr Anchor kBottomCentre{0.5, 1};
inline constexpr Anchor kBottomRight{1, 1};

/// A rectangle on screen, in points, with y downwards.
struct Rect {
  Vec2 min;
  Vec2 max;

  static constexpr Rect from_size(Vec2 min, Vec2 size) { return {min, min + size}; }
  static constexpr Rect from_centre(Vec2 centre, Vec2 size) { return from_size(centre - size / 2, size); }
  /// The rectangle of `size` that has its `anchor` at `point`.
  static constexpr Rect anchored(Vec2 point, Anchor anchor, Vec2 size) {
    // The reverse of `at()`: size 100 by 20 with `kBottomRight` at (300, 50) starts at (200, 30).
    return from_size(point - Vec2{size.x * anchor.x, size.y * anchor.y}, size);
  }
  /// The rectangle between any two opposite corners.
  static constexpr Rect between(Vec2 a, Vec2 b) { return Rect{a, a}.united({b, b}); }

  constexpr double width() const { return max.x - min.x; }
  constexpr double height() const { return max.y - min.y; }
  constexpr Vec2 size() const { return max - min; }
  constexpr Vec2 at(Anchor anchor) const { return min + Vec2{width() * anchor.x, height() * anchor.y}; }
  constexpr Vec2 centre() const { return at(kCentre); }
  // Zero or negative extent on either axis is empty. The negated test makes a NaN coordinate count
  // as empty too.
  constexpr bool empty() const { return !(max.x > min.x && max.y > min.y); }

  /// The edges count as inside.
  constexpr bool contains(Vec2 p) const { return p.x >= min.x && p.x <= max.x && p.y >= min.y && p.y <= max.y; }
  // Sharing just an edge is no overlap, though `contains()` accepts the points of that edge for
  // both.
  constexpr bool overlaps(const Rect& other) const { return !intersected(other).empty(); }

  constexpr Rect translated(Vec2 by) const { return {min + by, max + by}; }
  // Not held at zero: a width of 10 shrunk by 6 on both sides becomes -2.
  constexpr Rect shrunk(Margin by) const { return {min + Vec2{by.left, by.top}, max - Vec2{by.right, by.bottom}}; }
  constexpr Rect shrunk(double by) const { return shrunk(Margin::all(by)); }
  constexpr Rect expanded(double by) const { return shrunk(-by); }
  // Rectangles that lie apart give an inverted result: 0 to 10 with 20 to 30 runs from 20 to 10.
  constexpr Rect intersected(const Rect& other) const {
    return {{std::max(min.x, other.min.x), std::max(min.y, other.min.y)},
            {std::min(max.x, other.max.x), std::min(max.y, other.max.y)}};
  }
  // An empty operand is not skipped; a single point stretches the result to itself, which
  // `between()` relies on.
  constexpr Rect united(const Rect& other) const {
    return {{std::min(min.x, other.min.x), std::min(min.y, other.min.y)},
            {std::max(max.x, other.max.x), std::max(max.y, other.max.y)}};
  }

  bool operator==(const Rect&) const = default;
};

}  // namespace qm::ui::kit
