#include "geom/hole_bridge.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <functional>
#include <optional>

#include "geom/aabb.h"
#include "geom/plan_angle.h"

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

/// How far `p` lies to the left of the line from `a` to `b`.
double offset(Vec2 a, Vec2 b, Vec2 p) { return orientation(a, b, p) / distance(a, b); }

/// Finds the position of a cycle that a hole's rightmost point can see.
class BridgeSearch {
 public:
  BridgeSearch(const PolygonCycle& cycle, const PolygonCycle& hole, const PolygonTolerances& tolerances)
      : cycle_(cycle), start_(hole[0].point), along_hole_(hole[1].point), tolerances_(tolerances) {}

  std::size_t find() const {
    const auto hit = cast_to_the_right();
    return hit ? visit_facing_hole(first_visible(*hit)) : nearest_facing_start();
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
    if (tolerances_.same_point(hit.point, start_)) return hit.aim;
    const bool aim_on_ray = tolerances_.same_point(hit.point, aim);
    const double side = aim.y > start_.y ? 1 : -1;
    const Aabb2 bounds = aabb_of(std::array{start_, hit.point, aim}).grown(tolerances_.gap);

    std::size_t best = hit.aim;
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      const Vec2 p = point(at);
      if (!bounds.contains(p) || (!aim_on_ray && side * offset(hit.point, aim, p) < -tolerances_.clearance)) continue;
      if (orientation(point(before(at)), p, point(after(at))) > tolerances_.area) continue;
      // Of corners in one line of sight the nearest wins, however their coordinates were rounded.
      const double aside = side * offset(start_, point(best), p);
      const bool in_line = std::abs(aside) <= tolerances_.clearance;
      if (in_line ? distance(p, start_) < distance(point(best), start_) : aside < 0) best = at;
    }
    return best;
  }

  /// Whether the polygon's inside, as it opens from this corner, holds `target`.
  bool faces(std::size_t at, Vec2 target) const {
    const Vec2 previous = point(before(at));
    const Vec2 next = point(after(at));
    const bool left_of_arrival = orientation(previous, point(at), target) > 0;
    const bool left_of_departure = orientation(point(at), next, target) > 0;
    const bool reflex = orientation(previous, point(at), next) < 0;
    return reflex ? left_of_arrival || left_of_departure : left_of_arrival && left_of_departure;
  }

  /// Earlier bridges and touching loops make the cycle pass a point more than once. The bridge crosses nothing when it
  /// joins the visit whose outgoing edge is its neighbour.
  std::size_t visit_facing_hole(std::size_t chosen) const {
    const Vec2 end = point(chosen);
    const Vec2 target = tolerances_.same_point(end, start_) ? along_hole_ : start_;
    double least = kInfinity;
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      if (!tolerances_.same_point(point(at), end) || !faces(at, target)) continue;
      const double angle = counter_clockwise_angle(point(after(at)) - end, target - end);
      if (angle < least) {
        chosen = at;
        least = angle;
      }
    }
    return chosen;
  }

  /// The last resort, for a hole that does not lie inside the cycle.
  std::size_t nearest_facing_start() const {
    std::size_t nearest = 0;
    double least = kInfinity;
    for (std::size_t at = 0; at < cycle_.size(); ++at) {
      const double gap = distance(point(at), start_);
      if (gap < least && faces(at, start_)) {
        nearest = at;
        least = gap;
      }
    }
    return nearest;
  }

  const PolygonCycle& cycle_;
  Vec2 start_;
  Vec2 along_hole_;
  const PolygonTolerances& tolerances_;
};

}  // namespace

void bridge_holes(PolygonCycle& cycle, std::vector<PolygonCycle> holes, const PolygonTolerances& tolerances) {
  // From right to left, a bridge to the right can never cross a hole that is still to come.
  for (PolygonCycle& hole : holes) start_at_rightmost(hole);
  std::ranges::stable_sort(holes, std::greater{}, [](const PolygonCycle& hole) { return hole.front().point.x; });

  for (PolygonCycle& detour : holes) {
    const std::size_t end = BridgeSearch(cycle, detour, tolerances).find();
    detour.push_back(detour.front());
    if (tolerances.same_point(detour.front().point, cycle[end].point)) {
      detour.erase(detour.begin());
    } else {
      detour.push_back(cycle[end]);
    }
    cycle.insert(cycle.begin() + static_cast<std::ptrdiff_t>(end) + 1, detour.begin(), detour.end());
  }
}

}  // namespace qm
