#include "geom/ear_clipping.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "geom/aabb.h"
#include "geom/box_tree.h"

namespace qm {
namespace {

constexpr std::uint64_t kMaxSteps = 400'000'000;
/// Up to this many corners, walking them all is faster than asking a tree.
constexpr std::size_t kFewCorners = 64;

/// The triangle at a convex corner, widened by a clearance.
class Ear {
 public:
  Ear(Vec2 a, Vec2 b, Vec2 c, double clearance)
      : sides_{Side(a, b, clearance), Side(b, c, clearance), Side(c, a, clearance)} {}

  bool holds(Vec2 p) const {
    return std::ranges::all_of(sides_, [p](const Side& side) { return side.holds(p); });
  }

  /// Whether an edge from `p`, which the ear holds, to `end` runs through the ear. The cycle comes back to the ear's
  /// own corners at bridges and where loops touch, and from there an edge may well lead away.
  bool is_cut_by(Vec2 p, Vec2 end) const {
    for (std::size_t i = 0; i < 3; ++i) {
      if (p == sides_[i].from) return sides_[i].holds_well(end) && sides_[(i + 2) % 3].holds_well(end);
    }
    return true;
  }

  /// False only when no point of `box` lies in the ear.
  bool may_meet(const Aabb& box) const {
    return std::ranges::all_of(sides_, [&box](const Side& side) {
      return side.holds({side.along.y > 0 ? box.min.x : box.max.x, side.along.x > 0 ? box.max.y : box.min.y});
    });
  }

 private:
  struct Side {
    Side(Vec2 a, Vec2 b, double clearance) : from(a), along(b - a), limit(-clearance * length(along)) {}

    bool holds(Vec2 p) const { return cross(along, p - from) >= limit; }
    bool holds_well(Vec2 p) const { return cross(along, p - from) > -limit; }

    Vec2 from;
    Vec2 along;
    double limit;
  };

  std::array<Side, 3> sides_;
};

class EarClipper {
 public:
  EarClipper(const PolygonCycle& cycle, const PolygonTolerances& tolerances)
      : cycle_(cycle), tolerances_(tolerances), corners_(cycle.size()), remaining_(cycle.size()) {
    const auto count = static_cast<std::uint32_t>(cycle.size());
    for (std::uint32_t at = 0; at < count; ++at) {
      corners_[at] = {.previous = (at == 0 ? count : at) - 1, .next = at + 1 == count ? 0 : at + 1, .blocker = at};
    }
    triangles_.reserve(count - 2);
  }

  std::vector<TriangleIndices> run() && {
    std::uint32_t at = 0;
    std::size_t passed = 0;
    for (auto steps = std::min(remaining_ * remaining_ + 16, kMaxSteps); remaining_ > 3 && steps > 0; --steps) {
      if (!may_cut_off(at)) {
        at = corners_[at].next;
        if (++passed <= remaining_) continue;
        at = widest_corner(at);
      }
      at = cut_off(at);
      while (remaining_ > 3 && is_spike(corners_[at].next)) cut_off(corners_[at].next);
      passed = 0;
    }
    if (remaining_ == 3) cut_off(at);
    return split_at_straight_corners();
  }

 private:
  struct Corner {
    std::uint32_t previous = 0;
    std::uint32_t next = 0;
    /// The corner last found in this one's ear. It usually still is, which saves the search.
    std::uint32_t blocker = 0;
    bool cut = false;
  };

  Vec2 point(std::uint32_t at) const { return cycle_[at].point; }

  double doubled_area(std::uint32_t at) const {
    return orientation(point(corners_[at].previous), point(at), point(corners_[at].next));
  }

  /// Whether the cycle runs out to this corner and straight back. While such a spike stands, the corners at its foot
  /// look wider than they are.
  bool is_spike(std::uint32_t at) const {
    return std::abs(doubled_area(at)) <= tolerances_.area &&
           dot(point(corners_[at].previous) - point(at), point(corners_[at].next) - point(at)) >= 0;
  }

  bool may_cut_off(std::uint32_t at) {
    const double area = doubled_area(at);
    if (area > tolerances_.area) return !is_blocked(at);
    return area >= -tolerances_.area && (is_spike(at) || !is_passed_again(at));
  }

  bool is_blocked(std::uint32_t at) {
    Corner& corner = corners_[at];
    const Ear ear(point(corner.previous), point(at), point(corner.next), tolerances_.clearance);
    const auto blocks = [&](std::uint32_t other) {
      const Corner& rival = corners_[other];
      const Vec2 p = point(other);
      if (rival.cut || !ear.holds(p)) return false;
      if (!ear.is_cut_by(p, point(rival.previous)) && !ear.is_cut_by(p, point(rival.next))) return false;
      corner.blocker = other;
      return true;
    };
    return (corner.blocker != at && blocks(corner.blocker)) ||
           any_other_corner(
               at, [&ear](const Aabb& box) { return ear.may_meet(box); }, blocks);
  }

  /// Whether the cycle comes back to this point. A straight corner there must stay: without it, the other visit would
  /// lie in the middle of an edge and block all its ears.
  bool is_passed_again(std::uint32_t at) {
    const Vec2 here = point(at);
    return any_other_corner(
        at, [here](const Aabb& box) { return box.contains(at_height(here, 0)); },
        [&](std::uint32_t other) { return point(other) == here; });
  }

  /// Whether `test` holds for a remaining corner other than this one and its neighbours. Such a corner lies only in
  /// boxes that `may_hold` accepts.
  template <class MayHold, class Test>
  bool any_other_corner(std::uint32_t at, MayHold may_hold, Test test) {
    const Corner& corner = corners_[at];
    bool found = false;
    if (remaining_ <= kFewCorners) {
      for (auto other = corners_[corner.next].next; other != corner.previous && !found; other = corners_[other].next) {
        found = test(other);
      }
      return found;
    }
    corner_tree().visit_where(may_hold, [&](std::uint32_t other) {
      found = !corners_[other].cut && other != at && other != corner.previous && other != corner.next && test(other);
      return !found;
    });
    return found;
  }

  /// A tree that holds all remaining corners; it is rebuilt whenever half of those in it are gone.
  const BoxTree& corner_tree() {
    if (tree_.empty() || remaining_ <= tree_size_ / 2) {
      std::vector<Aabb> boxes(corners_.size());
      for (std::uint32_t at = 0; at < corners_.size(); ++at) {
        if (!corners_[at].cut) boxes[at].add(at_height(point(at), 0));
      }
      tree_ = BoxTree(boxes);
      tree_size_ = remaining_;
    }
    return tree_;
  }

  std::uint32_t widest_corner(std::uint32_t first) const {
    std::uint32_t widest = first;
    for (auto at = corners_[first].next; at != first; at = corners_[at].next) {
      if (doubled_area(at) > doubled_area(widest)) widest = at;
    }
    return widest;
  }

  /// Removes a corner, keeping its triangle if that has an area, and returns the corner before it.
  std::uint32_t cut_off(std::uint32_t at) {
    Corner& corner = corners_[at];
    if (doubled_area(at) > tolerances_.area) {
      triangles_.push_back({corner.previous, at, corner.next});
    } else {
      straight_.push_back(at);
    }
    corners_[corner.previous].next = corner.next;
    corners_[corner.next].previous = corner.previous;
    corner.cut = true;
    --remaining_;
    return corner.previous;
  }

  /// The place in `straight_` of a corner not yet `taken` that the side from `a` to `b` runs through, other than its
  /// ends, if there is one.
  std::optional<std::uint32_t> passed_corner(const BoxTree& straight, const std::vector<bool>& taken, std::uint32_t a,
                                             std::uint32_t b) const {
    const Vec2 from = point(a), along = point(b) - from;
    const double reach = std::max(tolerances_.area, tolerances_.clearance * length(along));
    Aabb box;
    box.add(at_height(from, 0));
    box.add(at_height(point(b), 0));
    std::optional<std::uint32_t> found;
    straight.visit_overlapping(box.grown(tolerances_.clearance), [&](std::uint32_t k) {
      const std::uint32_t at = straight_[k];
      const Vec2 p = point(at);
      if (taken[k] || cycle_[at].index == cycle_[a].index || cycle_[at].index == cycle_[b].index ||
          tolerances_.same_point(p, from) || tolerances_.same_point(p, point(b))) {
        return true;
      }
      const double share = dot(p - from, along);
      if (share > 0 && share < dot(along, along) && std::abs(cross(along, p - from)) <= reach) found = k;
      return !found;
    });
    return found;
  }

  /// The triangles as indices of the polygon's points. A straight corner was cut off without a triangle, so the side
  /// that took its place runs through it, and the faces beyond it meet it there: the triangle along that side is split
  /// at it, so that no side ends in the middle of another. Each corner lies on one side, and splits one triangle, which
  /// also ends the splitting where nearly straight corners crowd so that several sides could claim one.
  std::vector<TriangleIndices> split_at_straight_corners() const {
    const auto indices = [&](const TriangleIndices& t) {
      return TriangleIndices{cycle_[t[0]].index, cycle_[t[1]].index, cycle_[t[2]].index};
    };
    std::vector<TriangleIndices> out;
    out.reserve(triangles_.size());
    if (straight_.empty()) {
      for (const TriangleIndices& t : triangles_) out.push_back(indices(t));
      return out;
    }
    std::vector<Aabb> boxes(straight_.size());
    for (std::size_t k = 0; k < straight_.size(); ++k) boxes[k].add(at_height(point(straight_[k]), 0));
    const BoxTree straight(boxes);
    std::vector<bool> taken(straight_.size());
    std::vector<TriangleIndices> work;
    for (const TriangleIndices& first : triangles_) {
      work.push_back(first);
      while (!work.empty()) {
        const TriangleIndices t = work.back();
        work.pop_back();
        bool split = false;
        for (std::size_t k = 0; k < 3 && !split; ++k) {
          const std::uint32_t a = t[k], b = t[(k + 1) % 3], c = t[(k + 2) % 3];
          if (const std::optional<std::uint32_t> passed = passed_corner(straight, taken, a, b)) {
            taken[*passed] = true;
            const std::uint32_t p = straight_[*passed];
            work.push_back({p, b, c});
            work.push_back({a, p, c});
            split = true;
          }
        }
        if (!split) out.push_back(indices(t));
      }
    }
    return out;
  }

  const PolygonCycle& cycle_;
  const PolygonTolerances& tolerances_;
  std::vector<Corner> corners_;
  std::uint64_t remaining_;
  BoxTree tree_;
  std::uint64_t tree_size_ = 0;
  /// The triangles cut off, by the corners' places in the cycle.
  std::vector<TriangleIndices> triangles_;
  /// Corners cut off without a triangle.
  std::vector<std::uint32_t> straight_;
};

}  // namespace

std::vector<TriangleIndices> clip_ears(const PolygonCycle& cycle, const PolygonTolerances& tolerances) {
  return EarClipper(cycle, tolerances).run();
}

}  // namespace qm
