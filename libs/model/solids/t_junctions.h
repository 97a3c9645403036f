#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "geom/box_tree.h"
#include "geom/plane.h"
#include "model/core/tolerances.h"
#include "model/solids/index_loops.h"
#include "model/solids/point_table.h"
#include "model/solids/work_budget.h"

// Where a point of one cut polygon lies on a side of another, the side takes it in, so that the two agree on the edge
// between them and the rebuilt solid closes along it.

namespace qm {

/// The most tests of a point against a side.
constexpr std::uint64_t kJunctionTests = 500'000'000;

/// Whether a point `off` from the side from `a` to `b`, beside it at `t` along it, makes with it a triangle too small
/// to be a face. Such a point goes into the side even where it lies within the tolerance of an end that the weld kept
/// it apart from: no face can part the two, so the pieces on either side of the triangle meet along it.
inline bool makes_no_face(const Vec3& a, const Vec3& b, double t, double off) {
  const double length = distance(a, b);
  return length * std::min(t, 1 - t) > kSamePoint && length * off / 2 <= kMinFaceArea;
}

/// A point that a side took in, and the side's ends, the lesser first.
using TakenIn = std::set<std::array<std::uint32_t, 3>>;

/// A side of a loop, from one end to the other, and the loop's number.
using LoopSide = std::array<std::uint32_t, 3>;

/// Puts each point that lies on a side of some loop into that loop, so that neighbours agree on their edges.
class JunctionFinder {
 public:
  /// `sides` holds each side of the loops as it is walked, from one end to the other, with the loop's number, and
  /// `loop_planes` the plane of each loop's polygon by that number.
  JunctionFinder(std::span<const Vec3> points, std::span<const LoopSide> sides, std::span<const Plane> loop_planes)
      : points_(points),
        loop_planes_(loop_planes),
        leaving_(points.size(), sides, 0),
        reaching_(points.size(), sides, 1) {
    std::vector<Aabb> boxes;
    for (const Vec3& point : points) boxes.push_back({point, point});
    tree_ = BoxTree(boxes);
  }

  /// The points put into sides so far, each with the ends of its side.
  const TakenIn& taken_in() const { return taken_in_; }

  /// Where `was` is given, it holds a place for each point of the loop, and a point put into a side gets its foot on
  /// it.
  ModelResult<> insert_t_junctions(IndexLoop& loop, std::vector<Vec3>* was = nullptr) {
    IndexLoop full;
    std::vector<Vec3> full_was;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      full.push_back(loop[i]);
      if (was) full_was.push_back((*was)[i]);
      const std::uint32_t next = loop[(i + 1) % loop.size()];
      if (next != loop[i]) QM_TRY(append_points_between(loop[i], next, full, was ? &full_was : nullptr));
    }
    loop = std::move(full);
    if (was) *was = std::move(full_was);
    return {};
  }

 private:
  ModelResult<> append_points_between(std::uint32_t from, std::uint32_t to, IndexLoop& loop, std::vector<Vec3>* feet) {
    const Vec3& a = points_[from];
    const Vec3& b = points_[to];
    const std::vector<std::uint32_t> near = tree_.find_along({a, b - a}, kTolerance, 1);
    QM_TRY(budget_.charge(near.size()));
    std::vector<std::pair<double, std::uint32_t>> stops;
    for (const std::uint32_t key : near) {
      const Vec3& point = points_[key];
      const SegmentPoint foot = closest_point_on_segment(point, a, b);
      const double off = distance(point, foot.point);
      if (off > kTolerance) continue;
      const bool apart_from_ends = distance(point, a) > kTolerance && distance(point, b) > kTolerance;
      if (apart_from_ends && lies_beside_end(key, foot, from, to)) continue;
      if (apart_from_ends && belongs_to_wedge_side(key, from, to)) continue;
      if (apart_from_ends || makes_no_face(a, b, foot.t, off)) stops.emplace_back(foot.t, key);
    }
    std::ranges::sort(stops);
    if (!stops.empty()) QM_TRY(append_points_between_stops(from, to, stops));
    for (const auto& [t, key] : stops) {
      loop.push_back(key);
      if (feet) feet->push_back(lerp(a, b, t));
      taken_in_.insert({key, std::min(from, to), std::max(from, to)});
    }
    return {};
  }

  /// The points taken in part the side into shorter sides, and a point farther than the tolerance from the whole side
  /// may lie within it of one of those. A loop beside that has such a shorter side for a side of its own takes the
  /// point in. This side takes it in too where the run from end to end then lies in the plane of a loop along one of
  /// its shorter sides: the run is a flat piece of that loop's face and is parted off whole, where otherwise the point
  /// would leave a gap that only a cap closes. Elsewhere the points would bend the face with no parting to take them
  /// off, and the side keeps those it took at first.
  ModelResult<> append_points_between_stops(std::uint32_t from, std::uint32_t to,
                                            std::vector<std::pair<double, std::uint32_t>>& stops) {
    const Vec3& a = points_[from];
    const Vec3& b = points_[to];
    const auto joined = [&](std::uint32_t p, std::uint32_t q) { return leaving_.holds(p, q) || leaving_.holds(q, p); };
    // A point within the tolerance of a shorter side lies within twice that of the whole side.
    const std::vector<std::uint32_t> near = tree_.find_along({a, b - a}, 2 * kTolerance, 1);
    QM_TRY(budget_.charge(near.size()));
    std::vector<std::pair<double, std::uint32_t>> more = stops;
    for (bool added = true; added;) {
      added = false;
      for (const std::uint32_t key : near) {
        const auto taken = [&](const std::pair<double, std::uint32_t>& stop) { return stop.second == key; };
        if (key == from || key == to || std::ranges::any_of(more, taken)) continue;
        const Vec3& point = points_[key];
        const double t = closest_point_on_segment(point, a, b).t;
        const auto next = std::ranges::upper_bound(more, std::pair{t, key});
        const std::uint32_t start = next == more.begin() ? from : std::prev(next)->second;
        const std::uint32_t end = next == more.end() ? to : next->second;
        const SegmentPoint foot = closest_point_on_segment(point, points_[start], points_[end]);
        if (!joined(start, end) || distance(point, foot.point) > kTolerance ||
            distance(point, points_[start]) <= kTolerance || distance(point, points_[end]) <= kTolerance ||
            lies_beside_end(key, foot, start, end) || belongs_to_wedge_side(key, start, end)) {
          continue;
        }
        more.insert(next, {t, key});
        added = true;
      }
    }
    if (more.size() == stops.size()) return {};
    IndexLoop run{from};
    for (const auto& [t, key] : more) run.push_back(key);
    run.push_back(to);
    const auto holds_run = [&](std::uint32_t loop) {
      return std::ranges::all_of(run, [&](std::uint32_t key) {
        return std::abs(loop_planes_[loop].signed_distance(points_[key])) <= kMostFaceBend;
      });
    };
    for (std::size_t k = 0; k + 1 < run.size(); ++k) {
      for (const auto& [end, other_end] : {std::pair{run[k], run[k + 1]}, std::pair{run[k + 1], run[k]}}) {
        for (const auto& [reached, loop] : leaving_.at(end)) {
          if (reached == other_end && holds_run(loop)) {
            stops = std::move(more);
            return {};
          }
        }
      }
    }
    return {};
  }

  /// Whether a point apart from the side's ends lies beside one of them rather than along the side: its foot falls
  /// within the tolerance of that end, nearer to it than the point lies off the side. Where another loop walks the
  /// side back, the two already agree on it; the point is a corner of a side that leaves that end at an angle, and
  /// taken into this side too it would fold the two sides together and bend the faces by the point's distance.
  bool lies_beside_end(std::uint32_t key, const SegmentPoint& foot, std::uint32_t from, std::uint32_t to) const {
    const double along = distance(foot.point, points_[foot.t < 0.5 ? from : to]);
    return along <= kTolerance && along < distance(foot.point, points_[key]) && leaving_.holds(to, from);
  }

  /// Whether the point, beside the side within the tolerance, belongs to the side that a loop along it turns onto at
  /// one of its ends, which passes the point no farther: the two make a wedge narrower than the tolerance there, and
  /// the point is joined by a side of some loop to that other side's far end, as it is not to this side's. It lies on
  /// the line that the other side follows, as where a face is parted a hair beside the cut that a face of the other
  /// solid makes along one of its sides: taken into this side too, it would pinch the wedge off the one loop and bend
  /// the loop across the side by the point's distance.
  bool belongs_to_wedge_side(std::uint32_t key, std::uint32_t from, std::uint32_t to) const {
    const Vec3& point = points_[key];
    const double off = point_segment_distance(point, points_[from], points_[to]);
    const auto joined = [&](std::uint32_t a, std::uint32_t b) { return leaving_.holds(a, b) || leaving_.holds(b, a); };
    for (const auto& [end, far] : {std::pair{from, to}, std::pair{to, from}}) {
      if (joined(far, key)) continue;
      const auto turns_to = [&](std::uint32_t other) {
        if (other == far || !joined(other, key)) return false;
        const Vec3& b = points_[other];
        return distance(point, b) > kTolerance && point_segment_distance(point, points_[end], b) <= off;
      };
      // The loops along the side, by the sides that leave or reach `end` along it.
      for (const SidesAt* along : {&leaving_, &reaching_}) {
        for (const auto& [to_far, loop] : along->at(end)) {
          if (to_far != far) continue;
          for (const SidesAt* turn : {&leaving_, &reaching_}) {
            for (const auto& [other, of_loop] : turn->at(end)) {
              if (of_loop == loop && turns_to(other)) return true;
            }
          }
        }
      }
    }
    return false;
  }

  /// The sides of the loops at each point, each by its other end and its loop's number: those that leave the point, or
  /// those that reach it.
  class SidesAt {
   public:
    SidesAt(std::size_t points, std::span<const LoopSide> sides, std::size_t end) : first_(points + 1, 0) {
      for (const LoopSide& side : sides) ++first_[side[end] + 1];
      for (std::size_t p = 0; p < points; ++p) first_[p + 1] += first_[p];
      std::vector<std::uint32_t> next(first_.begin(), first_.end() - 1);
      ends_.resize(sides.size());
      for (const LoopSide& side : sides) ends_[next[side[end]]++] = {side[1 - end], side[2]};
    }
    std::span<const std::pair<std::uint32_t, std::uint32_t>> at(std::uint32_t point) const {
      return std::span(ends_).subspan(first_[point], first_[point + 1] - first_[point]);
    }
    bool holds(std::uint32_t point, std::uint32_t other) const {
      return std::ranges::any_of(at(point), [&](const auto& side) { return side.first == other; });
    }

   private:
    std::vector<std::uint32_t> first_;
    std::vector<std::pair<std::uint32_t, std::uint32_t>> ends_;
  };

  std::span<const Vec3> points_;
  std::span<const Plane> loop_planes_;
  SidesAt leaving_;
  SidesAt reaching_;
  BoxTree tree_;
  WorkBudget budget_{kJunctionTests};
  TakenIn taken_in_;
};

}  // namespace qm
