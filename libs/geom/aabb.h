#pragma once

#include <span>

#include "geom/mat.h"
#include "geom/vec.h"

namespace qm {

/// An axis-aligned box, its sides included. `Aabb{}` is empty, so that growing it by a point gives that point.
struct Aabb {
  Vec3 min{kInfinity, kInfinity, kInfinity};
  Vec3 max{-kInfinity, -kInfinity, -kInfinity};

  constexpr bool empty() const { return min.x > max.x || min.y > max.y || min.z > max.z; }
  constexpr Vec3 center() const { return midpoint(min, max); }
  constexpr Vec3 size() const { return max - min; }

  /// Corner 0 to 7: bit 0 chooses the larger x, bit 1 the larger y, bit 2 the larger z.
  constexpr Vec3 corner(unsigned index) const {
    return {index & 1 ? max.x : min.x, index & 2 ? max.y : min.y, index & 4 ? max.z : min.z};
  }

  /// Grows the box until it holds `point`; NaN coordinates are passed over.
  constexpr void add(const Vec3& point) {
    min = component_min(min, point);
    max = component_max(max, point);
  }

  /// Grows the box until it holds `other`.
  constexpr void add(const Aabb& other) {
    min = component_min(min, other.min);
    max = component_max(max, other.max);
  }

  /// The box with every side moved outward by `margin`.
  constexpr Aabb grown(double margin) const {
    const Vec3 step{margin, margin, margin};
    return {min - step, max + step};
  }

  constexpr bool contains(const Vec3& p) const { return overlaps({p, p}); }

  constexpr bool contains(const Aabb& other) const { return contains(other.min) && contains(other.max); }

  /// Whether the boxes share a point; touching counts.
  constexpr bool overlaps(const Aabb& other) const {
    return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y &&
           min.z <= other.max.z && other.min.z <= max.z;
  }

  bool operator==(const Aabb&) const = default;
};

/// The box of two points, such as the ends of a segment.
constexpr Aabb aabb_of(const Vec3& a, const Vec3& b) { return {component_min(a, b), component_max(a, b)}; }

/// The box of all `points`.
Aabb aabb_of(std::span<const Vec3> points);

/// The box of the eight corners after `m`, without those that come out non-finite. An empty box stays as it is.
Aabb aabb_transform(const Aabb& box, const Mat4& m);

/// The length of the box's diagonal; 0 when it is empty.
double aabb_diagonal(const Aabb& box);

/// An axis-aligned rectangle in a plane, its sides included. `Aabb2{}` is empty.
struct Aabb2 {
  Vec2 min{kInfinity, kInfinity};
  Vec2 max{-kInfinity, -kInfinity};

  constexpr bool empty() const { return min.x > max.x || min.y > max.y; }
  constexpr Vec2 center() const { return midpoint(min, max); }
  constexpr Vec2 size() const { return max - min; }

  /// Grows the rectangle until it holds `p`; NaN coordinates are passed over.
  constexpr void add(Vec2 p) {
    min = {p.x < min.x ? p.x : min.x, p.y < min.y ? p.y : min.y};
    max = {p.x > max.x ? p.x : max.x, p.y > max.y ? p.y : max.y};
  }

  /// The rectangle with every side moved outward by `margin`.
  constexpr Aabb2 grown(double margin) const { return {min - Vec2{margin, margin}, max + Vec2{margin, margin}}; }

  constexpr bool contains(Vec2 p) const { return overlaps({p, p}); }

  /// Whether the rectangles share a point; touching counts.
  constexpr bool overlaps(const Aabb2& other) const {
    return min.x <= other.max.x && other.min.x <= max.x && min.y <= other.max.y && other.min.y <= max.y;
  }

  /// The rectangle as a box without height, at z = 0.
  constexpr Aabb flat_box() const { return {at_height(min, 0), at_height(max, 0)}; }

  bool operator==(const Aabb2&) const = default;
};

/// The rectangle of all `points`.
Aabb2 aabb_of(std::span<const Vec2> points);

}  // namespace qm
