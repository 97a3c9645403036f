/*
 * Thins a polyline by splitting each stretch at the point farthest from its chord until none
 * strays beyond the tolerance, with a stack of indices in place of recursion.
 */
#include "geom/simplify.h"

#include <cstddef>

#include "geom/segment.h"

namespace qm {

std::vector<Vec3> simplify_polyline(std::span<const Vec3> points, double tolerance) {
  if (points.size() < 3 || !(tolerance > 0 && tolerance < kInfinity)) return {points.begin(), points.end()};

  std::vector<Vec3> kept{points.front()};
  std::size_t from = 0;
  // The points that are known to stay and have not been reached yet, the nearest last.
  std::vector<std::size_t> ahead{points.size() - 1};
  while (!ahead.empty()) {
    const std::size_t to = ahead.back();
    std::size_t farthest = to;
    double greatest = tolerance;
    for (std::size_t i = from + 1; i < to; ++i) {
      const double deviation = point_segment_distance(points[i], points[from], points[to]);
      if (deviation > greatest) {
        greatest = deviation;
        farthest = i;
      }
    }
    if (farthest != to) {
      // `from` stays put, so the nearer part is settled first and `kept` fills in the order of the
      // input.
      ahead.push_back(farthest);
    } else {
      kept.push_back(points[to]);
      from = to;
      ahead.pop_back();
    }
  }
  return kept;
}

}  // namespace qm
