#include "model/solids/snap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"

namespace qm {
namespace {

/// Inches. A face that runs along a face of the target and lies this near its plane throughout is laid into it: a face
/// turned from the target's by a hair leaves it by more than the tolerance at a far corner, yet the two are one
/// surface. Where the snap then leaves any face bent by more than `kMostLayingBend`, only a face within
/// `kLooseTolerance`, the slack of a stored face, is laid.
constexpr double kFarthestLaying = 0.004;

/// Inches. The cuts and welds that follow may bend a face by as much again, and a face bent past the tolerance has no
/// one volume.
constexpr double kMostLayingBend = kTolerance / 2;

/// The sine below which two lines run alike.
constexpr double kAlongSine = 0.01;

/// The cosine of the widest angle between two faces along a side at which the lines where they cross a plane that
/// the side runs along, beyond its tolerance, can lie within the tolerance of each other: they lie at least twice the
/// side's distance times the tangent of half the angle apart, and that is one half at this angle (53 degrees).
constexpr double kSharpSideCosine = 0.6;

/// The most turns that the two solids of a pair take at snapping onto each other.
constexpr int kMaxSnapTurns = 4;

/// The corner and the side that are nearest to a point and within `kTolerance` of it; of equals, the first offered.
class NearestBoundary {
 public:
  explicit NearestBoundary(const Vec3& point) : point_(point) {}

  void offer(const FacePolygon& face) {
    const Aabb reach = Aabb{point_, point_}.grown(kTolerance);
    for_each_side(face, [&](const Vec3& from, const Vec3& to) {
      if (!reach.overlaps(aabb_of(from, to))) return;
      if (improves(distance(point_, from), corner_distance_)) corner = from;
      if (improves(point_segment_distance(point_, from, to), side_distance_)) side = Segment{from, to};
    });
  }

  /// The point of `side` that is nearest.
  Vec3 foot() const { return closest_point_on_segment(point_, side->a, side->b).point; }

  std::optional<Vec3> corner;
  std::optional<Segment> side;

 private:
  static bool improves(double distance, double& least) {
    if (!(distance <= kTolerance && distance < least)) return false;
    least = distance;
    return true;
  }

  Vec3 point_;
  double corner_distance_ = kInfinity;
  double side_distance_ = kInfinity;
};

/// The point moved into the first plane and, where that lies within reach, onto its line with the next that crosses
/// it, and on to where a third plane that crosses that line meets it. A corner whose three faces are each laid into a
/// plane goes where the three meet: left in two of them, it bends the face along the third, and the other solid's face
/// that is laid into that face's plane in turn is moved by as much again, so that the two creep apart with every turn.
/// A point within `reach` of each of two planes that cross at right angles lies up to √2 times as far from their line,
/// and √3 times from the corner of three: that is the reach there. Planes that cross at a slant meet farther off.
Vec3 snap_to_planes(const Vec3& point, std::span<const Plane> planes, double reach) {
  if (planes.empty()) return point;
  for (std::size_t second = 1; second < planes.size(); ++second) {
    const auto line = plane_meeting(planes.front(), planes[second]);
    if (!line) continue;
    const Vec3 foot = line->at(dot(point - line->origin, line->direction));
    if (!(distance(foot, point) <= std::numbers::sqrt2 * reach)) break;
    for (const Plane& third : planes.subspan(second + 1)) {
      const double rate = dot(third.normal, line->direction);
      if (!(std::abs(rate) > kParallelSine)) continue;
      const Vec3 corner = line->at(-third.signed_distance(line->origin) / rate);
      return distance(corner, point) <= std::numbers::sqrt3 * reach ? corner : foot;
    }
    return foot;
  }
  return planes.front().project(point);
}

/// Finds the new place of each distinct point of an operand.
class OperandSnapper {
 public:
  OperandSnapper(const SolidOperand& target, double laying, WorkBudget& budget)
      : target_(target), budget_(budget), laying_(laying), reach_(target.face_tree.bounds().grown(kTolerance)) {
    search_cost_ = target.faces.size();
    for (const FacePolygon& face : target.faces) for_each_point(face, [&](const Vec3&) { search_cost_ += 2; });
  }

  /// Notes the planes of the target into which the whole face is laid.
  ModelResult<> note_shared_planes(const FacePolygon& face) {
    for_each_loop(face, [&](const std::vector<Vec3>& loop) {
      for (std::size_t i = 0; i < loop.size(); ++i) {
        KnownPoint& entry = known(loop[i]);
        entry.own_planes.push_back(face.plane);
        entry.neighbours.push_back(loop[(i + loop.size() - 1) % loop.size()]);
        entry.neighbours.push_back(loop[(i + 1) % loop.size()]);
      }
    });
    for (const std::uint32_t index : target_.face_tree.find_overlapping(aabb_of(face.outer).grown(laying_))) {
      const Plane& plane = target_.faces[index].plane;
      if (std::abs(dot(face.plane.normal, plane.normal)) < kParallelNormalCosine) continue;
      QM_TRY(budget_.charge(face.outer.size()));
      if (!(farthest_from(face, plane) <= laying_)) continue;
      for_each_point(face, [&](const Vec3& point) { known(point).planes.push_back(plane); });
    }
    return {};
  }

  ModelResult<Vec3> snapped(const Vec3& point) {
    KnownPoint& entry = known(point);
    if (!entry.snapped) {
      if (reach_.contains(point)) QM_TRY(budget_.charge(search_cost_));
      entry.snapped = search(point, entry);
    }
    return *entry.snapped;
  }

  /// Once every point has its place: the far ends of the sides that a point took onto a sharp side of the target go
  /// onto that side's line too, each as it would go with the two planes along that side taken as planes it lies on.
  /// Where one of them does not come onto the line so, none of them moves that way, and the point does not go onto
  /// the side either.
  void bring_sides_along() {
    for (const SideBroughtAlong& side : sides_brought_along_) {
      const auto line = plane_meeting(side.planes[0], side.planes[1]);
      std::vector<Vec3> places;
      for (const Vec3& end : side.far_ends) {
        if (!line) break;
        const Vec3 place = search(end, known(end), side.planes, SharpSides::Kept);
        if (!(distance(line->at(dot(place - line->origin, line->direction)), place) <= kMostFaceBend)) break;
        places.push_back(place);
      }
      if (places.size() == side.far_ends.size()) {
        for (std::size_t i = 0; i < places.size(); ++i) known(side.far_ends[i]).snapped = places[i];
      } else {
        KnownPoint& entry = known(side.point);
        entry.snapped = search(side.point, entry, {}, SharpSides::Kept);
      }
    }
  }

 private:
  struct KnownPoint {
    std::vector<Plane> planes;
    std::vector<Plane> own_planes;  ///< Of the faces that hold the point.
    std::vector<Vec3> neighbours;   ///< The points beside it along those faces' loops.
    std::optional<Vec3> snapped;
  };

  /// A point that goes onto a sharp side of the target while sides of its own run along that side and on past its
  /// ends: the planes of the target's two faces along the side, and the far ends of those sides.
  struct SideBroughtAlong {
    Vec3 point;
    std::array<Plane, 2> planes;
    std::vector<Vec3> far_ends;
  };

  /// The plane of the target's face across a sharp side that a point goes onto, and the far ends of the point's own
  /// sides that run along that side past its ends.
  struct SharpSide {
    Plane beside;
    std::vector<Vec3> far_ends;
  };

  /// Whether a point may go onto a sharp side of the target.
  enum class SharpSides { Taken, Kept };

  KnownPoint& known(const Vec3& point) { return points_[{point.x, point.y, point.z}]; }

  /// Onto a corner of the target, else a side, else the planes that its face is laid into and those of the target's
  /// faces that it lies on. Where it lies on one face alone, beside a sharp side of it, it goes onto that side at the
  /// wider laying: see `plane_across_sharp_side`. Where a sharp side of its own runs along a face of the target and
  /// leaves the tolerance of its plane there, or passes a side of the target by a hair, it goes with that side onto the
  /// plane or the side: see `shift_of_sharp_side`. The `extra` planes count as planes of the target that it lies on.
  Vec3 search(const Vec3& point, const KnownPoint& entry, std::span<const Plane> extra = {},
              SharpSides sharp = SharpSides::Taken) {
    NearestBoundary nearest(point);
    const std::vector<std::uint32_t> near = target_.faces_near({point, point});
    for (const std::uint32_t index : near) nearest.offer(target_.faces[index]);
    // A point whose face is laid into the plane of a face of the target meets that face's corners and sides where
    // the laying puts it: one that lies beyond their tolerance only across the gap that the laying closes is on them
    // once laid. Where the slide that keeps its other faces flat ends on a side of such a face, it goes there instead:
    // taken onto a corner beside that place, it would bend them.
    Vec3 laid = point;
    std::vector<std::uint32_t> near_laid;
    if (!nearest.corner && !nearest.side && !entry.planes.empty()) {
      laid = snap_to_planes(point, entry.planes, laying_);
      near_laid = target_.faces_near({laid, laid});
      NearestBoundary in_plane(laid);
      for (const std::uint32_t index : near_laid) {
        const FacePolygon& face = target_.faces[index];
        if (std::ranges::find(entry.planes, face.plane) != entry.planes.end()) in_plane.offer(face);
      }
      if (in_plane.corner || in_plane.side) {
        const auto kept = laid_in_own_planes(point, entry);
        if (kept && on_side_in_planes(*kept, entry.planes)) return *kept;
      }
      nearest = in_plane;
    }
    // A face laid into a plane stays in it, also where its points go onto the target's corners and sides.
    if (nearest.corner) return snap_to_planes(*nearest.corner, entry.planes, laying_);
    if (nearest.side) {
      if (const auto along = along_side_in_own_plane(point, *nearest.side, entry)) return *along;
      return snap_to_planes(nearest.foot(), entry.planes, laying_);
    }
    // A face that runs along one of the target's is laid into it as a whole or not at all: moving some of its points
    // alone would bend it.
    const auto runs_along = [&](const Plane& plane) {
      return std::ranges::any_of(entry.own_planes, [&](const Plane& own) {
        return std::abs(dot(own.normal, plane.normal)) >= kParallelNormalCosine;
      });
    };
    // The move keeps a point whose face is laid into a plane in that plane, so there it is laid as well.
    if (const auto shift = shift_of_sharp_side(point, entry)) {
      return snap_to_planes(point + *shift, entry.planes, laying_);
    }
    std::vector<Plane> all = entry.planes;
    all.insert(all.end(), extra.begin(), extra.end());
    std::vector<std::uint32_t> lying_on;
    std::vector<std::uint32_t> beside;
    // A point whose face is laid into a plane lies on the target's faces as the laying puts it, as it meets their
    // corners and sides there: one that comes within the tolerance of a face across the gap that the laying closes,
    // a hair short of that face's side, goes onto the side's line and not beside it.
    for (const std::uint32_t index : entry.planes.empty() ? near : near_laid) {
      const FacePolygon& face = target_.faces[index];
      if (std::abs(face.plane.signed_distance(laid)) > kTolerance || runs_along(face.plane)) continue;
      if (face.holds(laid)) {
        all.push_back(face.plane);
        lying_on.push_back(index);
      } else if (face.locate(face.plane.project(laid), kTolerance) != PointInPolygon::Outside) {
        beside.push_back(index);
      }
    }
    // A point off a face's plane and beyond one of its sides, each within the tolerance, lies on the face for the
    // cuts, which measure a side that runs along the face in its plane. Where one face holds the point so and none
    // holds it as it lies, it goes onto that face; beside a face that holds it, the line of the two planes can lie
    // farther than the tolerance from their side.
    if (lying_on.empty() && beside.size() == 1) {
      all.push_back(target_.faces[beside.front()].plane);
      lying_on.push_back(beside.front());
    }
    if (sharp == SharpSides::Taken && laying_ > kLooseTolerance && lying_on.size() == 1) {
      if (auto side = plane_across_sharp_side(point, entry, lying_on.front())) {
        all.push_back(side->beside);
        if (!side->far_ends.empty()) {
          sides_brought_along_.push_back(
              {point, {target_.faces[lying_on.front()].plane, side->beside}, std::move(side->far_ends)});
        }
      }
    }
    if (all.size() == entry.planes.size()) {
      if (const auto laid = laid_in_own_planes(point, entry)) return *laid;
    }
    return snap_to_planes(point, all, laying_);
  }

  /// The planes of the point's own faces that hold it, each once, but those that run along one of `beside`: the
  /// planes that a move of the point must keep to leave those faces flat.
  static std::vector<Plane> own_planes_kept(const Vec3& point, const KnownPoint& entry, std::span<const Plane> beside) {
    std::vector<Plane> kept;
    for (const Plane& own : entry.own_planes) {
      const auto alike = [&](const Plane& plane) {
        return std::abs(dot(plane.normal, own.normal)) >= kParallelNormalCosine;
      };
      if (!(std::abs(own.signed_distance(point)) <= kMostFaceBend) || std::ranges::any_of(beside, alike) ||
          std::ranges::any_of(kept, alike)) {
        continue;
      }
      kept.push_back(own);
    }
    return kept;
  }

  /// Where a point that only the laying moves goes so that its other faces stay flat: laid into one plane, it slides
  /// along the line of its two other faces; laid into two, along their line to the plane of its third. Moved straight
  /// onto the planes, it would leave each face beside the laid one bent by as much, and the parting of such a face
  /// would take cuts near the other solid that it never met. None where the point lies on other planes than those
  /// three, where the laying leaves it where it is, or where the slide takes it farther than twice the laying's reach
  /// (its faces then meet the plane at less than 30 degrees).
  std::optional<Vec3> laid_in_own_planes(const Vec3& point, const KnownPoint& entry) const {
    std::vector<Plane> planes;
    for (const Plane& plane : entry.planes) {
      if (std::ranges::none_of(planes, [&](const Plane& seen) {
            return std::abs(dot(seen.normal, plane.normal)) >= kParallelNormalCosine;
          })) {
        planes.push_back(plane);
      }
    }
    if (planes.empty() || planes.size() > 2 ||
        !(distance(snap_to_planes(point, planes, laying_), point) > kMostFaceBend)) {
      return std::nullopt;
    }
    const std::vector<Plane> own = own_planes_kept(point, entry, planes);
    planes.insert(planes.end(), own.begin(), own.end());
    if (planes.size() != 3) return std::nullopt;
    const auto line = plane_meeting(planes[0], planes[1]);
    if (!line) return std::nullopt;
    const double rate = dot(planes[2].normal, line->direction);
    if (!(std::abs(rate) > kParallelSine)) return std::nullopt;
    const Vec3 foot = line->at(dot(point - line->origin, line->direction));
    const Vec3 laid = foot - line->direction * (planes[2].signed_distance(foot) / rate);
    if (!(distance(laid, point) <= 2 * laying_)) return std::nullopt;
    return laid;
  }

  /// Whether the point lies on a side of a face of the target in one of the planes, as near as a face may bend.
  bool on_side_in_planes(const Vec3& point, std::span<const Plane> planes) const {
    bool on = false;
    for (const std::uint32_t index : target_.faces_near({point, point})) {
      const FacePolygon& face = target_.faces[index];
      if (std::ranges::find(planes, face.plane) == planes.end()) continue;
      for_each_side(face, [&](const Vec3& from, const Vec3& to) {
        on = on || point_segment_distance(point, from, to) <= kMostFaceBend;
      });
    }
    return on;
  }

  /// Where a point whose face is laid into a plane goes onto a side of the target in it: along that side to the plane
  /// of the one face of its own beside the laid ones, which so stays flat, as `laid_in_own_planes` keeps it. None where
  /// the point has no such face or more than one, or where that takes it off the side or farther than twice the
  /// laying's reach.
  std::optional<Vec3> along_side_in_own_plane(const Vec3& point, const Segment& side, const KnownPoint& entry) const {
    if (entry.planes.empty()) return std::nullopt;
    const auto along = vec3_normalize_checked(side.b - side.a);
    if (!along) return std::nullopt;
    const std::vector<Plane> own = own_planes_kept(point, entry, entry.planes);
    if (own.size() != 1) return std::nullopt;
    const double rate = dot(own.front().normal, *along);
    if (!(std::abs(rate) > kParallelSine)) return std::nullopt;
    const Vec3 foot = closest_point_on_segment(point, side.a, side.b).point;
    const Vec3 kept = foot - *along * (own.front().signed_distance(foot) / rate);
    const SegmentPoint on = closest_point_on_segment(kept, side.a, side.b);
    const bool in_laid = std::ranges::all_of(
        entry.planes, [&](const Plane& plane) { return std::abs(plane.signed_distance(kept)) <= kMostFaceBend; });
    if (!(on.t > 0 && on.t < 1) || !in_laid || !(distance(kept, point) <= 2 * laying_)) return std::nullopt;
    return kept;
  }

  /// Where a sharp side of the target lies on a face of the point's own, each face along the side crosses that face
  /// on a line of its own, a hair beside the side. A corner of that face that lies on one of them but short of the
  /// side would end that face's cut there and the other's elsewhere, and leave a sliver between them; so the point
  /// goes onto the side, the line of both planes. This is the plane of the target's face beside `face` across such a
  /// side: one that passes the point within `kLooseTolerance`, between its ends, and runs along a face of the point
  /// whose plane holds its foot, the plane beside it as near the point. A side of the point's own that runs along the
  /// target's must come onto it whole, its other end too: moved by one end alone, it would turn across the target's
  /// side and cross it at a hair's angle. Where that end does not come beside the target's side, it is brought along
  /// (`bring_sides_along`).
  std::optional<SharpSide> plane_across_sharp_side(const Vec3& point, const KnownPoint& entry,
                                                   std::uint32_t face_index) const {
    const FacePolygon& face = target_.faces[face_index];
    const auto comes_beside = [](const Vec3& at, const Vec3& from, const Vec3& to) {
      const SegmentPoint foot = closest_point_on_segment(at, from, to);
      return foot.t > 0 && foot.t < 1 && distance(foot.point, at) <= kLooseTolerance;
    };
    std::optional<SharpSide> found;
    for_each_side(face, [&](const Vec3& from, const Vec3& to) {
      if (found || !comes_beside(point, from, to)) return;
      const auto along = vec3_normalize_checked(to - from);
      if (!along) return;
      const Vec3 foot = closest_point_on_segment(point, from, to).point;
      const bool lies_on_own = std::ranges::any_of(entry.own_planes, [&](const Plane& own) {
        return std::abs(dot(own.normal, *along)) < kAlongSine && std::abs(own.signed_distance(foot)) <= kTolerance;
      });
      if (!lies_on_own) return;
      std::vector<Vec3> far_ends;
      for (const Vec3& next : entry.neighbours) {
        const auto own_along = vec3_normalize_checked(next - point);
        if (own_along && length(cross(*own_along, *along)) < kAlongSine && !comes_beside(next, from, to) &&
            std::ranges::find(far_ends, next) == far_ends.end()) {
          far_ends.push_back(next);
        }
      }
      for (const std::uint32_t index : target_.faces_near(Aabb{point, point}.grown(kLooseTolerance - kTolerance))) {
        const FacePolygon& beside = target_.faces[index];
        if (index == face_index || !(std::abs(beside.plane.signed_distance(point)) <= kLooseTolerance)) continue;
        bool across = false;
        for_each_side(beside, [&](const Vec3& a, const Vec3& b) { across = across || (a == to && b == from); });
        if (across) {
          found = SharpSide{beside.plane, std::move(far_ends)};
          return;
        }
      }
    });
    return found;
  }

  /// A sharp side of a point's own, along which its two faces meet at less than 53 degrees: its ends in key order,
  /// the planes of the two faces in key order, and for each end the planes that its faces are laid into.
  struct OwnSharpSide {
    Segment side;
    std::array<const Plane*, 2> along;
    std::array<const std::vector<Plane>*, 2> laid;
  };

  /// The sharp sides that end at the point, in the order of its neighbours.
  std::vector<OwnSharpSide> sharp_sides_of(const Vec3& point, const KnownPoint& entry) const {
    std::vector<OwnSharpSide> sides;
    for (const Vec3& next : entry.neighbours) {
      std::array<const Plane*, 2> along{};
      std::size_t count = 0;
      for (std::size_t j = 0; j < entry.own_planes.size() && count <= 2; ++j) {
        if (entry.neighbours[2 * j] != next && entry.neighbours[2 * j + 1] != next) continue;
        if (count < 2) along[count] = &entry.own_planes[j];
        ++count;
      }
      if (count != 2 || !(-dot(along[0]->normal, along[1]->normal) > kSharpSideCosine)) continue;
      if (key_of(along[1]->normal) < key_of(along[0]->normal)) std::swap(along[0], along[1]);
      const auto far_end = points_.find({next.x, next.y, next.z});
      if (far_end == points_.end()) continue;
      const bool in_order = key_of(point) < key_of(next);
      const std::vector<Plane>* near_laid = &entry.planes;
      const std::vector<Plane>* far_laid = &far_end->second.planes;
      sides.push_back({{in_order ? point : next, in_order ? next : point},
                       along,
                       {in_order ? near_laid : far_laid, in_order ? far_laid : near_laid}});
    }
    return sides;
  }

  /// Where a sharp side of the point's own runs along a face of the target and leaves the tolerance of its plane over
  /// it, all of it a little beyond or turned out of it by a hair partway, the two faces along the side pass through
  /// that plane on two lines within the tolerance of each other: the cuts would part the target's face along both, into
  /// a strip too narrow to keep, and the weld would join its sides, so that four faces met there. So the side goes onto
  /// the plane as a whole, both ends moved alike, which keeps the faces along it flat; turned, it then lies within the
  /// tolerance of the plane all over the face. Where no face takes it and it passes a side of the target within the
  /// tolerance, the lines where its two faces cross the two faces along that side come within the tolerance of each
  /// other by the target's side without meeting, and no one point of both solids is named: there the side goes onto
  /// the target's side as a whole (`shift_onto_passed_side`). This is that move, for the first such side of the
  /// point; both ends find the same, as each takes the side in the same order and asks it of the planes that both
  /// ends' faces are laid into.
  std::optional<Vec3> shift_of_sharp_side(const Vec3& point, const KnownPoint& entry) const {
    const std::vector<OwnSharpSide> sides = sharp_sides_of(point, entry);
    for (const OwnSharpSide& sharp : sides) {
      if (const auto shift = sharp_side_shift(sharp.side, *sharp.along[0], *sharp.along[1], sharp.laid)) return shift;
    }
    for (const OwnSharpSide& sharp : sides) {
      if (const auto shift = shift_onto_passed_side(sharp.side, sharp.laid)) return shift;
    }
    return std::nullopt;
  }

  /// The move that takes the side onto the nearest side of the target that it passes within the tolerance, across
  /// it and away from the ends of both, so that the two cross in one point. Both ends go by the same vector; an end
  /// whose face is laid into a plane goes only within it, and neither goes where an end lies within the tolerance of
  /// a corner or side of the target, which takes that end on by itself.
  std::optional<Vec3> shift_onto_passed_side(const Segment& side,
                                             std::span<const std::vector<Plane>* const, 2> laid) const {
    const auto along = vec3_normalize_checked(side.b - side.a);
    if (!along) return std::nullopt;
    std::optional<Vec3> shift;
    double least = kTolerance;
    const std::vector<std::uint32_t> near = target_.faces_near(aabb_of(side.a, side.b).grown(kTolerance));
    // Where the side runs along a face of the target there, it crosses that face's sides as it lies on the face.
    const auto lies_along_face = [&](const Vec3& at) {
      return std::ranges::any_of(near, [&](std::uint32_t index) {
        const Plane& plane = target_.faces[index].plane;
        return std::abs(dot(plane.normal, *along)) <= kAlongSine && std::abs(plane.signed_distance(at)) <= kTolerance;
      });
    };
    for (const std::uint32_t index : near) {
      for_each_side(target_.faces[index], [&](const Vec3& from, const Vec3& to) {
        const auto across = vec3_normalize_checked(to - from);
        if (!across || !(length(cross(*along, *across)) > kAlongSine)) return;
        const SegmentApproach approach = segment_segment_closest(side.a, side.b, from, to);
        if (!(approach.distance > kMostFaceBend && approach.distance < least)) return;
        const auto clear_of_ends = [](const Vec3& at, const Vec3& a, const Vec3& b) {
          return distance(at, a) > kTolerance && distance(at, b) > kTolerance;
        };
        if (!clear_of_ends(approach.on_first, side.a, side.b) || !clear_of_ends(approach.on_second, from, to)) return;
        if (lies_along_face(approach.on_first)) return;
        least = approach.distance;
        shift = approach.on_second - approach.on_first;
      });
    }
    if (!shift) return std::nullopt;
    const auto keeps_laid = [&](const std::vector<Plane>* planes) {
      return std::ranges::all_of(
          *planes, [&](const Plane& plane) { return std::abs(dot(plane.normal, *shift)) <= kMostFaceBend; });
    };
    if (!std::ranges::all_of(laid, keeps_laid)) return std::nullopt;
    const auto off_boundary = [&](const Vec3& end) {
      NearestBoundary nearest(end);
      for (const std::uint32_t index : target_.faces_near({end, end})) nearest.offer(target_.faces[index]);
      return !nearest.corner && !nearest.side;
    };
    if (!off_boundary(side.a) || !off_boundary(side.b)) return std::nullopt;
    return shift;
  }

  /// The move that takes the side, between faces in the two planes, onto the plane of a face of the target that it
  /// runs along, as `shift_of_sharp_side` says; measured where the side passes over the middle of that face. `laid`
  /// holds, for each end, the planes that its faces are laid into, which the move must keep.
  std::optional<Vec3> sharp_side_shift(const Segment& side, const Plane& first, const Plane& second,
                                       std::span<const std::vector<Plane>* const, 2> laid) const {
    const auto along = vec3_normalize_checked(side.b - side.a);
    if (!along) return std::nullopt;
    const Vec3 into_wedge = -(first.normal + second.normal);
    for (const std::uint32_t index :
         target_.face_tree.find_overlapping(aabb_of(side.a, side.b).grown(kFarthestLaying))) {
      const FacePolygon& face = target_.faces[index];
      if (!(std::abs(dot(face.plane.normal, *along)) <= kAlongSine)) continue;
      const auto over = stretch_over(face, side);
      if (!over) continue;
      const double off = face.plane.signed_distance(over->middle);
      const double off_start = face.plane.signed_distance(over->start);
      const double off_end = face.plane.signed_distance(over->end);
      // Where it lies within the tolerance all along, the cuts take the side as lying on the face; and the wedge must
      // open towards the plane to cross it.
      if (!(std::max({std::abs(off), std::abs(off_start), std::abs(off_end)}) > kTolerance &&
            std::abs(off) <= kFarthestLaying)) {
        continue;
      }
      if (!(dot(into_wedge, face.plane.normal) * off < 0)) continue;
      // Moved, it must lie within the tolerance all over the face, also where it is turned through the plane by a hair.
      if (!(std::abs(off_start - off) <= kTolerance && std::abs(off_end - off) <= kTolerance)) continue;
      const auto one = plane_meeting(first, face.plane);
      const auto other = plane_meeting(second, face.plane);
      if (!one || !other) continue;
      const Vec3 foot = face.plane.project(over->middle);
      const Vec3 on_one = one->at(dot(foot - one->origin, one->direction));
      const Vec3 on_other = other->at(dot(foot - other->origin, other->direction));
      if (!(distance(on_one, on_other) <= kTolerance)) continue;
      const Vec3 shift = face.plane.normal * -off;
      // An end whose face is laid into a plane goes along only within it, else the side would be turned out of it.
      const auto keeps_laid = [&](const std::vector<Plane>* planes) {
        return std::ranges::all_of(
            *planes, [&](const Plane& plane) { return std::abs(dot(plane.normal, shift)) <= kMostFaceBend; });
      };
      if (!std::ranges::all_of(laid, keeps_laid)) continue;
      if (lands_clear(side.a + shift, index) && lands_clear(side.b + shift, index)) return shift;
    }
    return std::nullopt;
  }

  /// The points of a side where it passes over the ends and the middle of its longest stretch over a face.
  struct StretchOver {
    Vec3 start;
    Vec3 middle;
    Vec3 end;
  };

  /// The side's longest stretch over the face, where that is longer than the tolerance.
  static std::optional<StretchOver> stretch_over(const FacePolygon& face, const Segment& side) {
    const Vec3 start = face.plane.project(side.a);
    const Vec3 span = face.plane.project(side.b) - start;
    const auto over = vec3_normalize_checked(span);
    if (!over) return std::nullopt;
    const double length = dot(span, *over);
    double from = 0;
    double to = 0;
    for (const LineInterval& stretch : clip_line_to_face(face, Ray{start, *over})) {
      const double t0 = std::max(stretch.t0, 0.0);
      const double t1 = std::min(stretch.t1, length);
      if (t1 - t0 > to - from) {
        from = t0;
        to = t1;
      }
    }
    if (!(to - from > kTolerance)) return std::nullopt;
    const auto at = [&](double t) { return side.a + (side.b - side.a) * (t / length); };
    return StretchOver{at(from), at((from + to) / 2), at(to)};
  }

  /// Whether an end moved onto the plane of the target's face `onto` comes within the tolerance of a corner or a side
  /// of the target, where the snap takes it on, or else clear of its other faces: near one of them alone, it would
  /// leave as narrow a strip against that face instead.
  bool lands_clear(const Vec3& moved, std::uint32_t onto) const {
    const std::vector<std::uint32_t> near = target_.faces_near({moved, moved});
    NearestBoundary nearest(moved);
    for (const std::uint32_t index : near) nearest.offer(target_.faces[index]);
    if (nearest.corner || nearest.side) return true;
    return std::ranges::none_of(near, [&](std::uint32_t index) {
      const FacePolygon& other = target_.faces[index];
      return index != onto && std::abs(other.plane.signed_distance(moved)) <= kLooseTolerance &&
             other.locate(moved, kLooseTolerance) != PointInPolygon::Outside;
    });
  }

  const SolidOperand& target_;
  WorkBudget& budget_;
  double laying_;
  Aabb reach_;
  std::uint64_t search_cost_ = 0;  ///< The target's faces, corners and sides.
  std::map<std::array<double, 3>, KnownPoint> points_;
  std::vector<SideBroughtAlong> sides_brought_along_;
};

/// The plane through the outer loop, where it faces the same way as the one the face had.
void refit_plane(FacePolygon& face) {
  const auto fitted = polygon_normal(face.outer);
  if (fitted && dot(fitted->normal, face.plane.normal) > 0) face.plane = *fitted;
}

/// True when a point moved.
ModelResult<bool> snap_loop(std::vector<Vec3>& loop, OperandSnapper& snapper) {
  bool moved = false;
  for (Vec3& point : loop) {
    const Vec3 snapped = QM_TRY(snapper.snapped(point));
    moved = moved || snapped != point;
    point = snapped;
  }
  return moved;
}

/// Whether a point of a face lies farther from its plane than a laying may bend it.
bool bends_past_laying(std::span<const FacePolygon> faces) {
  return std::ranges::any_of(faces, [](const FacePolygon& face) { return polygon_bend(face) > kMostLayingBend; });
}

/// Moves each point of the faces that is near `target` onto a vertex of it, else onto an edge, else onto the faces that
/// it lies on; a face that runs along one of the target's, within `laying` of its plane, is laid into that plane as a
/// whole. True when a point moved.
ModelResult<bool> snap_faces(std::vector<FacePolygon>& faces, const SolidOperand& target, double laying,
                             WorkBudget& budget) {
  OperandSnapper snapper(target, laying, budget);
  for (const FacePolygon& face : faces) QM_TRY(snapper.note_shared_planes(face));

  // Every point finds its place before any face takes it: a point that went onto a sharp side of the target may yet be
  // taken back, and the far ends of its sides go along with it.
  for (const FacePolygon& face : faces) {
    for (const Vec3& point : face.outer) QM_TRY(snapper.snapped(point));
    for (const std::vector<Vec3>& hole : face.inner) {
      for (const Vec3& point : hole) QM_TRY(snapper.snapped(point));
    }
  }
  snapper.bring_sides_along();
  bool moved = false;
  for (FacePolygon& face : faces) {
    moved |= QM_TRY(snap_loop(face.outer, snapper));
    for (std::vector<Vec3>& hole : face.inner) moved |= QM_TRY(snap_loop(hole, snapper));
  }
  if (!moved) return false;

  for (FacePolygon& face : faces) refit_plane(face);
  return true;
}

/// Snaps `operand` onto `target`. True when a point moved.
ModelResult<bool> snap_onto(SolidOperand& operand, const SolidOperand& target, WorkBudget& budget) {
  if (!operand.face_tree.bounds().overlaps(target.face_tree.bounds().grown(kFarthestLaying))) return false;
  for (const double laying : {kFarthestLaying, kLooseTolerance}) {
    std::vector<FacePolygon> faces = operand.faces;
    if (!QM_TRY(snap_faces(faces, target, laying, budget))) return false;
    if (laying > kLooseTolerance && bends_past_laying(faces)) continue;
    operand = QM_TRY(build_solid_operand(std::move(faces), std::move(operand.edges)));
    break;
  }
  return true;
}

/// The corners of its outer loop by which the snap bent a face: one corner, or the two ends of one side.
struct MovedCorners {
  std::size_t tip;                  ///< Cut off first; of the two ends of a side, the one that moved farther.
  std::optional<std::size_t> next;  ///< The other end of the side, cut off from what is left.
};

/// Whether the face was flat before the snap and is bent now, the snap having moved one corner of its outer loop, or
/// the two ends of one side, and nothing else of it: those corners, cut off as triangles, leave the rest in the plane
/// the face had. A corner that moved by no more than a face may be bent (laying a face into a plane that it already
/// lies in moves its corners by a rounding) leaves the face as flat as it was, and counts as unmoved. Of a side's two
/// ends the one that moved farther is cut off first, so that the parting does not hang on where the loop starts.
std::optional<MovedCorners> bending_corners(const FacePolygon& face, const FacePolygon& unsnapped) {
  if (!face.inner.empty() || face.outer.size() <= 3 || polygon_bend(face) <= kMostFaceBend ||
      polygon_bend(unsnapped) > kMostFaceBend) {
    return std::nullopt;
  }
  const std::size_t n = face.outer.size();
  const auto moved_by = [&](std::size_t i) { return distance(face.outer[i], unsnapped.outer[i]); };
  std::vector<std::size_t> moved;
  for (std::size_t i = 0; i < n; ++i) {
    if (moved_by(i) > kMostFaceBend) moved.push_back(i);
  }
  if (moved.size() == 1) return MovedCorners{moved[0], std::nullopt};
  if (moved.size() != 2 || !(moved[1] == moved[0] + 1 || (moved[0] == 0 && moved[1] == n - 1))) return std::nullopt;
  return moved_by(moved[0]) >= moved_by(moved[1]) ? MovedCorners{moved[0], moved[1]} : MovedCorners{moved[1], moved[0]};
}

/// Whether a side passes clear of the sides and corners of `other` by `kFarthestLaying`, away from its own ends: the
/// snap never saw a side that parting adds, so nothing made the two meet where they pass close.
bool passes_clear(const Vec3& from, const Vec3& to, const SolidOperand& other) {
  for (const std::uint32_t index : other.faces_near(aabb_of(from, to).grown(kFarthestLaying))) {
    bool clear = true;
    for_each_side(other.faces[index], [&](const Vec3& a, const Vec3& b) {
      const SegmentApproach approach = segment_segment_closest(from, to, a, b);
      clear = clear && !(approach.distance <= kFarthestLaying && distance(approach.on_first, from) > kTolerance &&
                         distance(approach.on_first, to) > kTolerance);
    });
    if (!clear) return false;
  }
  return true;
}

/// Whether the triangle of three corners of a face lies within it: it turns left, clear of the straight, and no other
/// corner lies in it or on it, nor does a side of the face cross it.
bool lies_within(std::span<const Vec2> loop, std::size_t a, std::size_t b, std::size_t c) {
  const Vec2 p = loop[a];
  const Vec2 q = loop[b];
  const Vec2 r = loop[c];
  if (!(orientation(p, q, r) > kTolerance * length(r - p))) return false;
  const std::size_t n = loop.size();
  for (std::size_t i = 0; i < n; ++i) {
    if (i == a || i == b || i == c) continue;
    const Vec2 point = loop[i];
    if (orientation(p, q, point) >= 0 && orientation(q, r, point) >= 0 && orientation(r, p, point) >= 0) return false;
  }
  const auto crosses = [](Vec2 u, Vec2 v, Vec2 w, Vec2 x) {
    return orientation(u, v, w) * orientation(u, v, x) < 0 && orientation(w, x, u) * orientation(w, x, v) < 0;
  };
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2 from = loop[i];
    const Vec2 to = loop[(i + 1) % n];
    if (crosses(p, q, from, to) || crosses(q, r, from, to) || crosses(r, p, from, to)) return false;
  }
  return true;
}

/// The pieces into which a face is parted so that only triangles hold the corner at `tip`, and the sides that part
/// them. The rest keeps the plane that the face had.
struct CornerParting {
  std::vector<FacePolygon> pieces;
  std::vector<Segment> partings;
};

/// Whether the sides of each triangle pass clear of `other`.
bool triangles_pass_clear(std::span<const FacePolygon> pieces, std::size_t count, const SolidOperand& other) {
  for (std::size_t t = 0; t < count; ++t) {
    const std::vector<Vec3>& corners = pieces[t].outer;
    for (std::size_t i = 0; i < 3; ++i) {
      if (!passes_clear(corners[i], corners[(i + 1) % 3], other)) return false;
    }
  }
  return true;
}

/// Whether no parting side passes through the plane of a face of `other`, within that face, nearer than
/// `kFarthestLaying` to an end of it that lies beyond the tolerance of that plane: the face's own sides from that end
/// pass through the plane just beside it, and the parting side would cross it between them, so that the cuts there
/// would end a hair apart with nothing long enough between them to join them. An end within the tolerance of the plane
/// is taken as on it, so that the cuts end there; a parting side that passes through the plane farther than the
/// tolerance from it then has the cut leave a sliver as narrow beside that end.
bool partings_pass_clear(std::span<const Segment> partings, const SolidOperand& other) {
  return std::ranges::all_of(partings, [&](const Segment& parting) {
    const auto& [from, to] = parting;
    return std::ranges::none_of(other.faces_near(aabb_of(from, to)), [&](std::uint32_t index) {
      const FacePolygon& face = other.faces[index];
      const double at_from = face.plane.signed_distance(from);
      const double at_to = face.plane.signed_distance(to);
      if (!((at_from < 0) != (at_to < 0))) return false;
      const Vec3 through = lerp(from, to, at_from / (at_from - at_to));
      const auto just_beyond = [&](const Vec3& end, double off) {
        const double apart = distance(through, end);
        return (std::abs(off) > kTolerance || apart > kTolerance) && apart <= kFarthestLaying;
      };
      return (just_beyond(from, at_from) || just_beyond(to, at_to)) && face.holds(through);
    });
  });
}

/// A face part of the corners `from` to `to` along the loop, both included.
FacePolygon part_of(const FacePolygon& face, std::size_t from, std::size_t to) {
  FacePolygon part{.attrs = face.attrs, .plane = face.plane};
  for (std::size_t i = from;; i = (i + 1) % face.outer.size()) {
    part.outer.push_back(face.outer[i]);
    if (i == to) break;
  }
  return part;
}

/// The corner at `tip` cut off as an ear of the face (the loop turns left there, the corner stands clear of the side
/// that closes the rest, no other point lies in it): the triangle and the flat rest.
std::optional<CornerParting> ear_at(const FacePolygon& face, std::span<const Vec2> flat, std::size_t tip) {
  const std::size_t n = face.outer.size();
  const std::size_t before = (tip + n - 1) % n;
  const std::size_t after = (tip + 1) % n;
  if (!lies_within(flat, before, tip, after)) return std::nullopt;
  FacePolygon rest = face;
  rest.outer.erase(rest.outer.begin() + static_cast<std::ptrdiff_t>(tip));
  return CornerParting{{part_of(face, before, after), std::move(rest)}, {{face.outer[after], face.outer[before]}}};
}

/// The face parted along the diagonal from the corner at `tip` to the corner `v` into two parts that each have an ear
/// there: two triangles, and the flat rest of each where a side of the face does not run there.
std::optional<CornerParting> diagonal_at(const FacePolygon& face, std::span<const Vec2> flat, std::size_t tip,
                                         std::size_t v) {
  const std::size_t n = face.outer.size();
  const std::size_t before = (tip + n - 1) % n;
  const std::size_t after = (tip + 1) % n;
  if (!lies_within(flat, before, tip, v) || !lies_within(flat, v, tip, after)) return std::nullopt;
  FacePolygon first = part_of(face, before, tip);
  first.outer.push_back(face.outer[v]);
  FacePolygon second = part_of(face, v, v);
  second.outer.push_back(face.outer[tip]);
  second.outer.push_back(face.outer[after]);
  CornerParting parting{{std::move(first), std::move(second)}, {{face.outer[tip], face.outer[v]}}};
  for (const auto& [from, to] : {std::pair{v, before}, std::pair{after, v}}) {
    if ((from + 1) % n == to) continue;
    parting.pieces.push_back(part_of(face, from, to));
    parting.partings.push_back({face.outer[from], face.outer[to]});
  }
  return parting;
}

/// The face parted so that only triangles hold the corner at `tip`: the ear there where the loop turns left, else
/// along the first diagonal from the corner that gives two triangles. Of those, the first whose parting sides pass
/// clear of the other solid's sides and corners, and of its faces near their ends, is taken: the face's own sides were
/// there when the solids were snapped. Where none is, the first whose triangles' sides all pass clear of the other
/// solid's sides and corners; a side of the other solid that passes near the ear's side can pass a diagonal far off.
std::optional<CornerParting> parting_at_corner(const FacePolygon& face, std::size_t tip, const SolidOperand& other) {
  const std::size_t n = face.outer.size();
  const std::size_t before = (tip + n - 1) % n;
  const std::size_t after = (tip + 1) % n;
  const std::vector<Vec2> flat = PlaneBasis(face.plane).to_2d(face.outer);
  std::optional<CornerParting> fallback;
  std::optional<CornerParting> parting;
  const auto offer = [&](std::optional<CornerParting> candidate, std::size_t triangles) {
    if (!candidate) return;
    const bool parting_sides_clear = std::ranges::all_of(
        candidate->partings, [&](const Segment& side) { return passes_clear(side.a, side.b, other); });
    if (parting_sides_clear && partings_pass_clear(candidate->partings, other)) {
      parting = std::move(candidate);
    } else if (!fallback && triangles_pass_clear(candidate->pieces, triangles, other)) {
      fallback = std::move(candidate);
    }
  };
  if (orientation(flat[before], flat[tip], flat[after]) > 0) offer(ear_at(face, flat, tip), 1);
  for (std::size_t v = (after + 1) % n; v != before && !parting; v = (v + 1) % n) {
    offer(diagonal_at(face, flat, tip, v), 2);
  }
  if (!parting) parting = std::move(fallback);
  if (!parting) return std::nullopt;
  for (FacePolygon& piece : parting->pieces) refit_plane(piece);
  return parting;
}

/// The face parted so that only triangles hold the two ends of a side: the corner at `tip` cut off as
/// `parting_at_corner` does, then the one at `next` from the piece that still holds it, where that is no triangle.
std::optional<CornerParting> parting_at_side(const FacePolygon& face, std::size_t tip, std::size_t next,
                                             const SolidOperand& other) {
  std::optional<CornerParting> parting = parting_at_corner(face, tip, other);
  if (!parting) return std::nullopt;
  const Vec3& second = face.outer[next];
  std::vector<FacePolygon> pieces;
  for (FacePolygon& piece : parting->pieces) {
    const auto at = std::ranges::find(piece.outer, second);
    if (piece.outer.size() <= 3 || at == piece.outer.end()) {
      pieces.push_back(std::move(piece));
      continue;
    }
    std::optional<CornerParting> rest =
        parting_at_corner(piece, static_cast<std::size_t>(at - piece.outer.begin()), other);
    if (!rest) return std::nullopt;
    std::ranges::move(rest->pieces, std::back_inserter(pieces));
    parting->partings.insert(parting->partings.end(), rest->partings.begin(), rest->partings.end());
  }
  parting->pieces = std::move(pieces);
  return parting;
}

/// Whether the face runs along a face of `other` near it.
bool runs_along_face_of(const FacePolygon& face, const SolidOperand& other) {
  return std::ranges::any_of(
      other.face_tree.find_overlapping(aabb_of(face.outer).grown(kFarthestLaying)), [&](std::uint32_t index) {
        return std::abs(dot(face.plane.normal, other.faces[index].plane.normal)) >= kParallelNormalCosine;
      });
}

/// For each face of a snapped operand, the corners by which the snap bent it, if any.
std::vector<std::optional<MovedCorners>> corners_bent_off(const SolidOperand& operand,
                                                          std::span<const FacePolygon> unsnapped) {
  std::vector<std::optional<MovedCorners>> bent;
  for (std::size_t i = 0; i < operand.faces.size(); ++i) {
    bent.push_back(bending_corners(operand.faces[i], unsnapped[i]));
  }
  return bent;
}

/// A snapped operand, the corners by which the snap bent each of its faces, and the way each such face is to be
/// parted.
struct BentFaces {
  const SolidOperand& operand;
  std::vector<std::optional<MovedCorners>> bent;
  std::vector<std::optional<CornerParting>> partings;
};

/// The faces that the snap bent by a corner or a side, each with its way of parting where it has one.
BentFaces bent_faces_of(const SolidOperand& operand, std::span<const FacePolygon> unsnapped,
                        const SolidOperand& other) {
  BentFaces faces{operand, corners_bent_off(operand, unsnapped), {}};
  for (std::size_t i = 0; i < operand.faces.size(); ++i) {
    const std::optional<MovedCorners>& corners = faces.bent[i];
    if (!corners) {
      faces.partings.emplace_back();
    } else if (corners->next) {
      faces.partings.push_back(parting_at_side(operand.faces[i], corners->tip, *corners->next, other));
    } else {
      faces.partings.push_back(parting_at_corner(operand.faces[i], corners->tip, other));
    }
  }
  return faces;
}

/// The cosine of the angle within which two faces turn alike where a bend of one by the tolerance moves the line
/// where they cross by more than `kFarthestLaying`.
const double kAlikeBentCosine = std::sqrt(1 - (kTolerance / kFarthestLaying) * (kTolerance / kFarthestLaying));

/// Drops the parting of each face of `own` that leans on a bent face of `other` near it: one that stays bent (it has
/// no way of parting, or the snap bent it by more than a corner or a side), turns nearly as the face does, or was bent
/// by a corner within `kFarthestLaying` of the face's own; there the cuts of each lean on the bend of the other. True
/// when one was dropped.
bool drop_partings_leaning_on(BentFaces& own, const BentFaces& other) {
  bool dropped = false;
  for (std::size_t i = 0; i < own.partings.size(); ++i) {
    if (!own.partings[i]) continue;
    const FacePolygon& face = own.operand.faces[i];
    const Vec3& tip = face.outer[own.bent[i]->tip];
    const auto leans_on = [&](std::uint32_t index) {
      const FacePolygon& near = other.operand.faces[index];
      if (!other.bent[index]) return polygon_bend(near) > kMostFaceBend;
      return !other.partings[index] || dot(face.plane.normal, near.plane.normal) > kAlikeBentCosine ||
             distance(tip, near.outer[other.bent[index]->tip]) <= kFarthestLaying;
    };
    if (std::ranges::any_of(other.operand.faces_near(aabb_of(face.outer)), leans_on)) {
      own.partings[i].reset();
      dropped = true;
    }
  }
  return dropped;
}

/// The faces with each parted that has a way of parting, and the sides that part them added to `marked` as soft and
/// smooth: the face looked flat and still does, with no line across it. None when no face is parted.
std::optional<std::vector<FacePolygon>> parted_faces(BentFaces& faces, std::vector<SolidEdge>& marked) {
  if (std::ranges::none_of(faces.partings, [](const auto& parting) { return parting.has_value(); })) {
    return std::nullopt;
  }
  std::vector<FacePolygon> parted;
  for (std::size_t i = 0; i < faces.partings.size(); ++i) {
    std::optional<CornerParting>& parting = faces.partings[i];
    if (!parting) {
      parted.push_back(faces.operand.faces[i]);
      continue;
    }
    for (const Segment& side : parting->partings)
      marked.push_back({.attrs = {.soft = true, .smooth = true}, .ends = side});
    for (FacePolygon& piece : parting->pieces) parted.push_back(std::move(piece));
  }
  return parted;
}

/// Parts the faces of both operands that the snap bent by a corner, where that is safe: a bent face has no one volume.
/// A face whose parting leans on a bent face of the other stays whole, and the faces that lean on it in turn.
ModelResult<> part_bent_faces(SolidOperand& earlier, std::span<const FacePolygon> earlier_unsnapped,
                              SolidOperand& later, std::span<const FacePolygon> later_unsnapped) {
  BentFaces earlier_faces = bent_faces_of(earlier, earlier_unsnapped, later);
  BentFaces later_faces = bent_faces_of(later, later_unsnapped, earlier);
  // A parting dropped on one side can leave a face of the other leaning on a face that now stays bent.
  while (drop_partings_leaning_on(earlier_faces, later_faces) || drop_partings_leaning_on(later_faces, earlier_faces)) {
  }
  auto earlier_parted = parted_faces(earlier_faces, earlier.edges);
  auto later_parted = parted_faces(later_faces, later.edges);
  if (earlier_parted) earlier = QM_TRY(build_solid_operand(*std::move(earlier_parted), std::move(earlier.edges)));
  if (later_parted) later = QM_TRY(build_solid_operand(*std::move(later_parted), std::move(later.edges)));
  return {};
}

}  // namespace

ModelResult<SnappedPair> snap_solid_pair(SolidOperand earlier, SolidOperand later, WorkBudget& budget) {
  // A point moved onto the other solid can bring that solid's points within reach of its own, so the two take turns
  // until neither moves.
  const std::vector<FacePolygon> earlier_unsnapped = earlier.faces;
  const std::vector<FacePolygon> later_unsnapped = later.faces;
  QM_TRY(snap_onto(later, earlier, budget));
  for (int turn = 0; turn < kMaxSnapTurns; ++turn) {
    if (!QM_TRY(snap_onto(earlier, later, budget)) || !QM_TRY(snap_onto(later, earlier, budget))) break;
  }
  // Where faces of the two run along each other, the laying and the cuts decide them by their bent planes, so there
  // nothing is parted.
  const bool run_along =
      std::ranges::any_of(earlier.faces, [&](const FacePolygon& face) { return runs_along_face_of(face, later); });
  if (!run_along) QM_TRY(part_bent_faces(earlier, earlier_unsnapped, later, later_unsnapped));
  return SnappedPair{std::move(earlier), std::move(later), run_along};
}

}  // namespace qm
