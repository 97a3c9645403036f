#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/aabb.h"
#include "geom/vec.h"

// Outlines in plan, in any one unit of length, and their measures. `geom/outline_boolean.h` combines and grows them;
// `geom/outline_shaping.h` smooths and cleans their rings.

namespace qm {

/// A closed line: its last point joins the first. `polygon_area_2d` gives its signed area.
using Ring = std::vector<Vec2>;

/// An outer ring, then its holes.
using Shape = std::vector<Ring>;

/// The area of the outer ring less that of the holes, however they are wound.
double outline_area(const Shape& shape);
/// The sum of the shapes' areas.
double outline_area(std::span<const Shape> shapes);

/// Whether `point` lies in some shape and in none of that shape's holes, by the rule of `ring_contains`.
bool outline_contains(std::span<const Shape> shapes, Vec2 point);

/// The distance from `point` to the nearest ring; infinity when there is none.
double outline_distance(std::span<const Shape> shapes, Vec2 point);

/// The rectangle around all rings; none when they have no points.
std::optional<Aabb2> outline_bounds(std::span<const Shape> shapes);

}  // namespace qm
