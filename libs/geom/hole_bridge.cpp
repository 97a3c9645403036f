#include "geom/hole_bridge.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>
#include <utility>

namespace qm {
namespace {

/// Turns the hole so that it starts at its rightmost point, the lowest of several.
void start_at_rightmost(PolygonCycle& hole) {
  auto rightmost = hole.begin();
  for (auto it = hole.begin(); it != hole.end(); ++it) {
    const Vec2 best = rightmost->point;
    if (it->point.x > best.x || (it->point.x == best.x && it->point.y <= best.y)) rightmost = it;
  }
  std::ranges::rotate(hole, rightmost);
}

/// Finds the position of a cycle that a hole's rightmost point can see.
class BridgeSearch {
 public:
  BridgeSearch(const PolygonCycle& cycle, Vec2 start, const PolygonTolerances& tolerances)
      : cycle_(cycle), start_(start), tolerances_(tolerances) {}

  std::size_t find() const {
    const auto hit = cast_to_the_right();
    return hit ? visit_facing_start(first_visible(*hit)) : nearest_facing_start();
  }

 private:
  /// Where a ray meets the cycle, and the end of that edge which a bridge would aim for.
  struct Hit {
    Vec2 point;
    std::size_t aim = 0;
  };

  std::size_t before(std::size_t at) const { return (at == 0 ? cycle_.size() : at) - 1; }
  std::size_t after(std::size_t at) const { return at + 1 == cycle_.size() ? 0 : at + 1; }
  Vec2 point(std::size_t at) const { return cycle_[at].point; }

  std::optional<Hit> cast_to_the_right() const {
    std::optional<Hit> nearest;
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      const Vec2 p = point(at);
      const Vec2 q = point(after(at));
      // From inside, a ray to the right can only leave through an edge that runs upward.
      if (p.y == q.y || start_.y < p.y || start_.y > q.y) continue;
      const Vec2 crossing{p.x + (q.x - p.x) * (start_.y - p.y) / (q.y - p.y), start_.y};
      if (crossing.x < start_.x - tolerances_.gap || (nearest && crossing.x >= nearest->point.x)) continue;
      const bool aim_at_p = tolerances_.same_point(crossing, p) || (!tolerances_.same_point(crossing, q) && p.x > q.x);
      nearest = Hit{crossing, aim_at_p ? at : after(at)};
    }
    return nearest;
  }

  /// Reflex corners between the ray and the aim may hide the aim; the one closest in angle to the ray is in plain view.
  std::size_t first_visible(const Hit& hit) const {
    const Vec2 aim = point(hit.aim);
    const double winding = orientation(start_, hit.point, aim);
    if (winding == 0) return hit.aim;
    const double sign = std::copysign(1.0, winding);

    std::size_t best = hit.aim;
    std::pair best_rank{kInfinity, kInfinity};
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      const Vec2 p = point(at);
      if (sign * orientation(start_, hit.point, p) < 0 || sign * orientation(hit.point, aim, p) < 0 ||
          sign * orientation(aim, start_, p) < 0) {
        continue;
      }
      if (at == hit.aim || orientation(point(before(at)), p, point(after(at))) > 0) continue;
      const std::pair rank{std::abs(std::atan2(p.y - start_.y, p.x - start_.x)), distance(p, start_)};
      if (rank < best_rank) {
        best = at;
        best_rank = rank;
      }
    }
    return best;
  }

  /// Whether the polygon's inside, as it opens from this corner, holds the bridge's start.
  bool faces_start(std::size_t at) const {
    const Vec2 previous = point(before(at));
    const Vec2 next = point(after(at));
    const bool left_of_arrival = orientation(previous, point(at), start_) > 0;
    const bool left_of_departure = orientation(point(at), next, start_) > 0;
    const bool reflex = orientation(previous, point(at), next) < 0;
    return reflex ? left_of_arrival || left_of_departure : left_of_arrival && left_of_departure;
  }

  /// Earlier bridges make the cycle pass some points more than once, and only one of those visits faces the hole.
  std::size_t visit_facing_start(std::size_t chosen) const {
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      if (tolerances_.same_point(point(at), point(chosen)) && faces_start(at)) return at;
    }
    return chosen;
  }

  /// The last resort, for a hole that does not lie inside the cycle.
  std::size_t nearest_facing_start() const {
    std::size_t nearest = 0;
    double least = kInfinity;
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      const double gap = distance(point(at), start_);
      if (gap < least && faces_start(at)) {
        nearest = at;
        least = gap;
      }
    }
    return nearest;
  }

  const PolygonCycle& cycle_;
  Vec2 start_;
  const PolygonTolerances& tolerances_;
};

}  // namespace

void bridge_holes(PolygonCycle& cycle, std::vector<PolygonCycle> holes, const PolygonTolerances& tolerances) {
  // From right to left, a bridge to the right can never cross a hole that is still to come.
  for (PolygonCycle& hole : holes) start_at_rightmost(hole);
  std::ranges::stable_sort(holes, std::greater{}, [](const PolygonCycle& hole) { return hole.front().point.x; });

  for (PolygonCycle& detour : holes) {
    const std::size_t end = BridgeSearch(cycle, detour.front().point, tolerances).find();
    detour.push_back(detour.front());
    detour.push_back(cycle[end]);
    cycle.insert(cycle.begin() + static_cast<std::ptrdiff_t>(end) + 1, detour.begin(), detour.end());
  }
}

}  // namespace qm
