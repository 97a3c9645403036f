#pragma once

#include <functional>
#include <span>
#include <vector>

#include "geom/vec.h"

// Rings: lists whose last element is followed by the first.

namespace qm {

/// Drops each element that is the `same` as the one kept before it, and those at the end that repeat the first.
template <class T, class Same = std::equal_to<>>
void drop_ring_repeats(std::vector<T>& ring, Same same = {}) {
  std::size_t kept = 0;
  for (const T& element : ring) {
    if (kept == 0 || !same(ring[kept - 1], element)) ring[kept++] = element;
  }
  while (kept > 1 && same(ring[kept - 1], ring.front())) --kept;
  ring.resize(kept);
}

/// The points of a ring without those within `tolerance` of the one before them.
inline std::vector<Vec3> distinct_ring_points(std::span<const Vec3> points, double tolerance) {
  std::vector<Vec3> ring(points.begin(), points.end());
  drop_ring_repeats(ring, [tolerance](const Vec3& a, const Vec3& b) { return distance(a, b) <= tolerance; });
  return ring;
}

}  // namespace qm
