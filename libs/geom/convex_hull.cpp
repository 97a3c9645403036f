#include "geom/convex_hull.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace qm {
namespace {

/// Appends the chain that turns only left on its way through the sorted points, without its last point.
void append_half_hull(std::vector<Vec2>& hull, std::span<const Vec2> sorted) {
  const std::size_t start = hull.size();
  for (const Vec2 point : sorted) {
    while (hull.size() >= start + 2 && orientation(hull[hull.size() - 2], hull.back(), point) <= 0) hull.pop_back();
    hull.push_back(point);
  }
  hull.pop_back();
}

}  // namespace

std::vector<Vec2> convex_hull_2d(std::span<const Vec2> points) {
  std::vector<Vec2> sorted;
  std::ranges::copy_if(points, std::back_inserter(sorted), [](Vec2 p) { return is_finite(p); });
  std::ranges::sort(sorted, {}, [](Vec2 p) { return std::pair(p.x, p.y); });
  sorted.erase(std::unique(sorted.begin(), sorted.end()), sorted.end());
  if (sorted.size() <= 2) return sorted;

  std::vector<Vec2> hull;
  append_half_hull(hull, sorted);
  std::ranges::reverse(sorted);
  append_half_hull(hull, sorted);
  return hull;
}

}  // namespace qm
