/*
 * Measures shapes whose first ring is the outer boundary and whose later rings are holes. Area and
 * containment treat the two differently, while distance and bounds run over all rings alike.
 */
#include "geom/outline.h"

#include <algorithm>
#include <cmath>
#include <ranges>

#include "geom/polygon.h"

namespace qm {

double outline_area(const Shape& shape) {
  if (shape.empty()) return 0;
  // Absolute values make the direction of the rings irrelevant: 10 with a hole of -3 gives 7.
  double area = std::abs(polygon_area_2d(shape.front()));
  for (const Ring& hole : std::span(shape).subspan(1)) area -= std::abs(polygon_area_2d(hole));
  return area;
}

double outline_area(std::span<const Shape> shapes) {
  double total = 0;
  for (const Shape& shape : shapes) total += outline_area(shape);
  return total;
}

bool outline_contains(std::span<const Shape> shapes, Vec2 point) {
  const auto surrounds = [point](const Ring& ring) { return ring_contains(ring, point); };
  return std::ranges::any_of(shapes, [&](const Shape& shape) {
    // The empty test must come first, since `front()` and `begin() + 1` need a ring.
    return !shape.empty() && surrounds(shape.front()) && std::none_of(shape.begin() + 1, shape.end(), surrounds);
  });
}

double outline_distance(std::span<const Shape> shapes, Vec2 point) {
  // Without rings the result stays infinite.
  double nearest = kInfinity;
  for (const Ring& ring : shapes | std::views::join) nearest = std::min(nearest, ring_distance(ring, point));
  return nearest;
}

std::optional<Aabb2> outline_bounds(std::span<const Shape> shapes) {
  Aabb2 bounds;
  for (const Ring& ring : shapes | std::views::join) {
    for (const Vec2 point : ring) bounds.add(point);
  }
  if (bounds.empty()) return std::nullopt;
  return bounds;
}

}  // namespace qm
