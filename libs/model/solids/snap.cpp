#include "model/solids/snap.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <iterator>
#include <map>
#include <numbers>
#include <optional>
#include <set>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"
#include "model/solids/point_table.h"
#include "model/solids/snapped_face_parting.h"

namespace qm {
namespace {

/// Inches. The cuts and welds that follow may bend a face by as much again, and a face bent past the tolerance has no
/// one volume.
constexpr double kMostLayingBend = kTolerance / 2;

/// The sine below which two lines run alike.
constexpr double kAlongSine = 0.01;

/// The least turn between the two faces along a side for the side to go onto a face of the target that it lies level
/// with (`shift_onto_face_within`), 10 degrees, as less its cosine, the measure of a fold in `sharp_sides_of`. The
/// sides between the facets of a curved surface turn by less; they are many, and are left where they are.
const double kLeastFold = -std::cos(10 * kPi / 180);

/// The most turns that the two solids of a pair take at snapping onto each other.
constexpr int kMaxSnapTurns = 4;

/// Inches. A move no farther than this is a rounding: laying a face into a plane that it already lies in moves its
/// corners by about 1e-15, in one solid's frame and not in the other's.
constexpr double kRoundingMove = 1e-12;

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

  /// Once every point has its place: a side moved onto a face that it lies within the tolerance of stays flat only
  /// where both its ends went alike. Where one did not, for its place was settled by a corner or side of the target or
  /// by another move, the other goes again as it would without that move, and onto no sharp side of the target, whose
  /// far ends have been brought along already; so on until every such side holds.
  void settle_sides_within() {
    for (bool again = true; again;) {
      again = false;
      for (const SideWithin& moved : sides_within_) {
        const std::array ends{moved.side.a, moved.side.b};
        const auto went = [&](const Vec3& end) {
          const KnownPoint& entry = known(end);
          return entry.snapped && distance(*entry.snapped, end + moved.shift) <= kMostFaceBend;
        };
        if (went(ends[0]) == went(ends[1])) continue;
        for (const Vec3& end : ends) {
          if (!went(end) || !within_kept_.insert({end.x, end.y, end.z}).second) continue;
          KnownPoint& entry = known(end);
          entry.snapped = search(end, entry, {}, SharpSides::Kept);
          again = true;
        }
      }
    }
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
  /// leaves the tolerance of its plane there, or passes a side of the target by a hair, or where a side that folds
  /// lies level with a face of the target a hair off its plane, it goes with that side onto the plane or the side: see
  /// `shift_of_sharp_side`. The `extra` planes count as planes of the target that it lies on.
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
    const Vec3 slid = foot - *along * (own.front().signed_distance(foot) / rate);
    // A slide that ends at an end of the side, as near as the rounding tells, ends at that corner of the target:
    // whether it stops a rounding short of the corner or beyond it must not decide where the point goes.
    const auto end = [&]() -> std::optional<Vec3> {
      if (distance(slid, side.a) <= kSamePoint) return side.a;
      if (distance(slid, side.b) <= kSamePoint) return side.b;
      return std::nullopt;
    }();
    const SegmentPoint on = closest_point_on_segment(slid, side.a, side.b);
    if (!end && !(on.t > 0 && on.t < 1)) return std::nullopt;
    const Vec3 kept = end.value_or(slid);
    const bool in_laid = std::ranges::all_of(
        entry.planes, [&](const Plane& plane) { return std::abs(plane.signed_distance(kept)) <= kMostFaceBend; });
    if (!in_laid || !(distance(kept, point) <= 2 * laying_)) return std::nullopt;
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

  /// The sharp sides that end at the point, in the order of its neighbours. With `folds`, also every side between two
  /// faces that turn across it by more than 10 degrees (`kLeastFold`), into `folds`, without the planes that their ends
  /// are laid into.
  std::vector<OwnSharpSide> sharp_sides_of(const Vec3& point, const KnownPoint& entry,
                                           std::vector<OwnSharpSide>* folds = nullptr) const {
    std::vector<OwnSharpSide> sides;
    for (std::size_t n = 0; n < entry.neighbours.size(); ++n) {
      const Vec3& next = entry.neighbours[n];
      // Each side is met along both of its faces: take it once.
      if (std::find(entry.neighbours.begin(), entry.neighbours.begin() + static_cast<std::ptrdiff_t>(n), next) !=
          entry.neighbours.begin() + static_cast<std::ptrdiff_t>(n)) {
        continue;
      }
      std::array<const Plane*, 2> along{};
      std::size_t count = 0;
      for (std::size_t j = 0; j < entry.own_planes.size() && count <= 2; ++j) {
        if (entry.neighbours[2 * j] != next && entry.neighbours[2 * j + 1] != next) continue;
        if (count < 2) along[count] = &entry.own_planes[j];
        ++count;
      }
      if (count != 2) continue;
      const double fold = -dot(along[0]->normal, along[1]->normal);
      const bool sharp = fold > kSharpSideCosine;
      if (!sharp && !(folds && fold > kLeastFold)) continue;
      if (key_of(along[1]->normal) < key_of(along[0]->normal)) std::swap(along[0], along[1]);
      const bool in_order = key_of(point) < key_of(next);
      const Segment side{in_order ? point : next, in_order ? next : point};
      if (folds && fold > kLeastFold) folds->push_back({side, along, {nullptr, nullptr}});
      if (!sharp) continue;
      const auto far_end = points_.find({next.x, next.y, next.z});
      if (far_end == points_.end()) continue;
      const std::vector<Plane>* near_laid = &entry.planes;
      const std::vector<Plane>* far_laid = &far_end->second.planes;
      sides.push_back({side, along, {in_order ? near_laid : far_laid, in_order ? far_laid : near_laid}});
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
  /// ends' faces are laid into. Else a side that folds by 10 degrees or more and lies level with a face of the target a
  /// hair off it goes
  /// onto its plane (`shift_onto_face_within`), where both ends go alike (`settle_sides_within`).
  std::optional<Vec3> shift_of_sharp_side(const Vec3& point, const KnownPoint& entry) {
    folds_.clear();
    const std::vector<OwnSharpSide> sides = sharp_sides_of(point, entry, &folds_);
    for (const OwnSharpSide& sharp : sides) {
      if (const auto shifts = sharp_side_shift(sharp.side, *sharp.along[0], *sharp.along[1], sharp.laid)) {
        return point == sharp.side.a ? (*shifts)[0] : (*shifts)[1];
      }
    }
    for (const OwnSharpSide& sharp : sides) {
      if (const auto shift = shift_onto_passed_side(sharp.side, sharp.laid)) return shift;
    }
    if (!folds_.empty() && !within_kept_.contains({point.x, point.y, point.z})) {
      for (const OwnSharpSide& side : folds_) {
        if (const auto shift = shift_onto_face_within(side)) {
          sides_within_.push_back({side.side, *shift});
          return shift;
        }
      }
    }
    return std::nullopt;
  }

  /// Where a side of the point's own that folds by 10 degrees or more lies within the tolerance of a face of the target
  /// all along its stretch over it, level with its plane and yet off it by more than a face may bend, the cuts take the
  /// side as lying on the face and part the face along it, off its plane: the pieces on both hands of the side are bent
  /// by as much over all their area. So the side goes onto the plane as a whole, both ends moved alike, which keeps the
  /// faces along it flat where their far sides run alongside. Not where a face along the side runs along the target's
  /// face, which is laid into it as a whole or not at all.
  std::optional<Vec3> shift_onto_face_within(const OwnSharpSide& own) const {
    const Segment& side = own.side;
    const auto along = vec3_normalize_checked(side.b - side.a);
    if (!along) return std::nullopt;
    for (const std::uint32_t index : target_.face_tree.find_overlapping(aabb_of(side.a, side.b).grown(kTolerance))) {
      const FacePolygon& face = target_.faces[index];
      if (!(std::abs(dot(face.plane.normal, *along)) <= kAlongSine)) continue;
      if (std::ranges::any_of(own.along, [&](const Plane* plane) {
            return std::abs(dot(plane->normal, face.plane.normal)) >= kParallelNormalCosine;
          })) {
        continue;
      }
      const auto over = stretch_over(face, side);
      if (!over ||
          !(distance(over->start, side.a) > kLooseTolerance && distance(over->end, side.b) > kLooseTolerance)) {
        continue;
      }
      const double off = face.plane.signed_distance(over->middle);
      const double off_start = face.plane.signed_distance(over->start);
      const double off_end = face.plane.signed_distance(over->end);
      if (!(std::abs(off) > kMostFaceBend &&
            std::max({std::abs(off), std::abs(off_start), std::abs(off_end)}) <= kTolerance)) {
        continue;
      }
      if (!(std::abs(off_start - off) <= kMostFaceBend && std::abs(off_end - off) <= kMostFaceBend)) continue;
      const Vec3 shift = face.plane.normal * -off;
      const auto at_a = points_.find({side.a.x, side.a.y, side.a.z});
      const auto at_b = points_.find({side.b.x, side.b.y, side.b.z});
      if (at_a == points_.end() || at_b == points_.end()) continue;
      const std::array<const std::vector<Plane>*, 2> laid{&at_a->second.planes, &at_b->second.planes};
      if (!keeps_laid_planes(laid, shift) || !keeps_own_faces(side, shift)) continue;
      if (lands_clear(side.a + shift, index) && lands_clear(side.b + shift, index)) return shift;
    }
    return std::nullopt;
  }

  /// Whether the move of both ends of the side by `shift` keeps every face of the point's own solid that holds an end
  /// flat, and the solid's volume as it was. A face that holds one end alone, or has more corners than four, stays flat
  /// only where the move keeps to its plane; a triangle along the side always does, and a four-cornered face along it
  /// where its fourth corner stays in the plane of the other three. The faces along the side that the move turns sweep
  /// a volume each, by how far it takes the side out of their planes and how wide they are across it; they must sweep
  /// as much out as in, within what a bend of a face over their area would: the side then moves along the solid, as
  /// the one edge of a square prism across from its axis does, and takes nothing from it.
  bool keeps_own_faces(const Segment& side, const Vec3& shift) const {
    const auto at_a = points_.find({side.a.x, side.a.y, side.a.z});
    const auto at_b = points_.find({side.b.x, side.b.y, side.b.z});
    if (at_a == points_.end() || at_b == points_.end()) return false;
    // The corner beside `point` in its face of the plane, other than `other`; none where that face does not hold both.
    const auto beside = [this](const Vec3& point, const Plane& plane, const Vec3& other) -> std::optional<Vec3> {
      const auto entry = points_.find({point.x, point.y, point.z});
      if (entry == points_.end()) return std::nullopt;
      const KnownPoint& known = entry->second;
      for (std::size_t j = 0; j < known.own_planes.size(); ++j) {
        if (known.own_planes[j] != plane) continue;
        if (known.neighbours[2 * j] == other) return known.neighbours[2 * j + 1];
        if (known.neighbours[2 * j + 1] == other) return known.neighbours[2 * j];
      }
      return std::nullopt;
    };
    const double along = distance(side.a, side.b);
    double swept = 0;
    double area = 0;
    for (const KnownPoint* end : {&at_a->second, &at_b->second}) {
      for (const Plane& plane : end->own_planes) {
        if (std::abs(dot(plane.normal, shift)) <= kMostFaceBend) continue;
        const auto by_a = beside(side.a, plane, side.b);
        const auto by_b = beside(side.b, plane, side.a);
        if (!by_a || !by_b) return false;
        // A face along the side holds both ends: take it once.
        if (end != &at_a->second) continue;
        const double far_side = distance(*by_a, *by_b);
        if (far_side > 0) {
          if (beside(*by_a, plane, *by_b) == std::nullopt) return false;
          const Vec3 a = side.a + shift;
          const auto normal = vec3_normalize_checked(cross(side.b - side.a, *by_a - a));
          if (!normal || !(std::abs(dot(*normal, *by_b - a)) <= kMostFaceBend)) return false;
        }
        // Across the face the move falls off from the side to its far side, or to its far corner.
        const double across = along > 0 ? length(cross(side.b - side.a, *by_a - side.a)) / along : 0;
        swept += dot(plane.normal, shift) * across * (along / 3 + far_side / 6);
        area += across * (along + far_side) / 2;
      }
    }
    return std::abs(swept) <= kMostFaceBend * area;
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
    if (!keeps_laid_planes(laid, *shift)) return std::nullopt;
    const auto off_boundary = [&](const Vec3& end) {
      NearestBoundary nearest(end);
      for (const std::uint32_t index : target_.faces_near({end, end})) nearest.offer(target_.faces[index]);
      return !nearest.corner && !nearest.side;
    };
    if (!off_boundary(side.a) || !off_boundary(side.b)) return std::nullopt;
    return shift;
  }

  /// The moves of the side's two ends that take the side, between faces in the two planes, onto the plane of a face of
  /// the target that it runs along, as `shift_of_sharp_side` says; measured where the side passes over the middle of
  /// that face. Where it is turned through the plane by more than the tolerance over the face, so that no one move
  /// brings all of it within the tolerance there, each end goes onto the plane by its own distance, within the laying's
  /// reach: that turns the side into the plane and bends a face along it, which the pair's parting then keeps flat.
  /// `laid` holds, for each end, the planes that its faces are laid into, which the moves must keep.
  std::optional<std::array<Vec3, 2>> sharp_side_shift(const Segment& side, const Plane& first, const Plane& second,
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
      const bool whole = std::abs(off_start - off) <= kTolerance && std::abs(off_end - off) <= kTolerance;
      const double off_a = face.plane.signed_distance(side.a);
      const double off_b = face.plane.signed_distance(side.b);
      if (!whole && !(std::abs(off_a) <= kFarthestLaying && std::abs(off_b) <= kFarthestLaying)) continue;
      const auto one = plane_meeting(first, face.plane);
      const auto other = plane_meeting(second, face.plane);
      if (!one || !other) continue;
      const Vec3 foot = face.plane.project(over->middle);
      const Vec3 on_one = one->at(dot(foot - one->origin, one->direction));
      const Vec3 on_other = other->at(dot(foot - other->origin, other->direction));
      if (!(distance(on_one, on_other) <= kTolerance)) continue;
      const std::array<Vec3, 2> shifts = whole ? std::array{face.plane.normal * -off, face.plane.normal * -off}
                                               : std::array{face.plane.normal * -off_a, face.plane.normal * -off_b};
      // An end whose face is laid into a plane goes along only within it, else the side would be turned out of it.
      const auto keeps_laid = [&](const std::vector<Plane>* planes) {
        return std::ranges::all_of(*planes, [&](const Plane& plane) {
          return std::ranges::all_of(
              shifts, [&](const Vec3& shift) { return std::abs(dot(plane.normal, shift)) <= kMostFaceBend; });
        });
      };
      if (!std::ranges::all_of(laid, keeps_laid)) continue;
      if (lands_clear(side.a + shifts[0], index) && lands_clear(side.b + shifts[1], index)) return shifts;
    }
    return std::nullopt;
  }

  /// Whether a move of both ends of a side keeps each in the planes that its faces are laid into, `laid` for each end.
  static bool keeps_laid_planes(std::span<const std::vector<Plane>* const, 2> laid, const Vec3& shift) {
    return std::ranges::all_of(laid, [&](const std::vector<Plane>* planes) {
      return std::ranges::all_of(
          *planes, [&](const Plane& plane) { return std::abs(dot(plane.normal, shift)) <= kMostFaceBend; });
    });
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

  /// A side of the point's own moved onto the plane of a face of the target that it lies within the tolerance of.
  struct SideWithin {
    Segment side;
    Vec3 shift;
  };

  const SolidOperand& target_;
  WorkBudget& budget_;
  double laying_;
  Aabb reach_;
  std::uint64_t search_cost_ = 0;  ///< The target's faces, corners and sides.
  std::map<std::array<double, 3>, KnownPoint> points_;
  std::vector<SideBroughtAlong> sides_brought_along_;
  std::vector<SideWithin> sides_within_;
  std::set<std::array<double, 3>> within_kept_;  ///< The points that move with no side onto a face it lies within.
  /// The folds of the point that `shift_of_sharp_side` asks of, kept for their room.
  std::vector<OwnSharpSide> folds_;
};

/// How far the point that moved farthest went; 0 when none moved.
ModelResult<double> snap_loop(std::vector<Vec3>& loop, OperandSnapper& snapper) {
  double farthest = 0;
  for (Vec3& point : loop) {
    const Vec3 snapped = QM_TRY(snapper.snapped(point));
    if (snapped != point) farthest = std::max(farthest, distance(snapped, point));
    point = snapped;
  }
  return farthest;
}

/// Whether a point of a face lies farther from its plane than a laying may bend it.
bool bends_past_laying(std::span<const FacePolygon> faces) {
  return std::ranges::any_of(faces, [](const FacePolygon& face) { return polygon_bend(face) > kMostLayingBend; });
}

/// Moves each point of the faces that is near `target` onto a vertex of it, else onto an edge, else onto the faces that
/// it lies on; a face that runs along one of the target's, within `laying` of its plane, is laid into that plane as a
/// whole. How far the point that moved farthest went; 0 when none moved.
ModelResult<double> snap_faces(std::vector<FacePolygon>& faces, const SolidOperand& target, double laying,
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
  snapper.settle_sides_within();
  double farthest = 0;
  for (FacePolygon& face : faces) {
    farthest = std::max(farthest, QM_TRY(snap_loop(face.outer, snapper)));
    for (std::vector<Vec3>& hole : face.inner) farthest = std::max(farthest, QM_TRY(snap_loop(hole, snapper)));
  }
  if (farthest == 0) return 0.0;

  for (FacePolygon& face : faces) refit_plane(face);
  return farthest;
}

/// Snaps `operand` onto `target`. How far the point that moved farthest went; 0 when none moved.
ModelResult<double> snap_onto(SolidOperand& operand, const SolidOperand& target, WorkBudget& budget) {
  if (!operand.face_tree.bounds().overlaps(target.face_tree.bounds().grown(kFarthestLaying))) return 0.0;
  for (const double laying : {kFarthestLaying, kLooseTolerance}) {
    std::vector<FacePolygon> faces = operand.faces;
    const double farthest = QM_TRY(snap_faces(faces, target, laying, budget));
    if (farthest == 0) return 0.0;
    if (laying > kLooseTolerance && bends_past_laying(faces)) continue;
    operand = QM_TRY(build_solid_operand(std::move(faces), std::move(operand.edges)));
    return farthest;
  }
  return 0.0;
}

}  // namespace

ModelResult<SnappedPair> snap_solid_pair(SolidOperand earlier, SolidOperand later, WorkBudget& budget) {
  // A point moved onto the other solid can bring that solid's points within reach of its own, so the two take turns
  // until neither moves.
  const std::vector<FacePolygon> earlier_unsnapped = earlier.faces;
  const std::vector<FacePolygon> later_unsnapped = later.faces;
  // Each solid keeps the planes of its faces as the other was last laid onto them: what lay within the tolerance of a
  // face then is what the snap took onto it, whatever the later turns' refits make of the plane.
  const auto planes_of = [](const SolidOperand& operand) {
    std::vector<Plane> planes;
    planes.reserve(operand.faces.size());
    for (const FacePolygon& face : operand.faces) planes.push_back(face.plane);
    return planes;
  };
  QM_TRY(snap_onto(later, earlier, budget));
  std::vector<Plane> earlier_laid = planes_of(earlier);
  std::vector<Plane> later_laid;
  // The turns go on while a turn moves a point of each, even by a rounding, which they so carry over to the corners of
  // the other solid that lie on the same points. A last turn that moved nothing farther than a rounding settled the
  // two all the same: whether the rounding left a point where it was decides nothing.
  bool settled = false;
  double last_turn = 0;
  for (int turn = 0; turn < kMaxSnapTurns && !settled; ++turn) {
    const double earlier_moved = QM_TRY(snap_onto(earlier, later, budget));
    later_laid = planes_of(later);
    double later_moved = 0;
    if (earlier_moved > 0) {
      later_moved = QM_TRY(snap_onto(later, earlier, budget));
      earlier_laid = planes_of(earlier);
    }
    settled = earlier_moved == 0 || later_moved == 0;
    last_turn = std::max(earlier_moved, later_moved);
  }
  settled = settled || last_turn <= kRoundingMove;
  const bool run_along =
      std::ranges::any_of(earlier.faces, [&](const FacePolygon& face) { return runs_along_face_of(face, later); });
  const FacesRunAlong along = !run_along ? FacesRunAlong::Nowhere
                              : settled  ? FacesRunAlong::Settled
                                         : FacesRunAlong::Unsettled;
  earlier.laid_planes = std::move(earlier_laid);
  later.laid_planes = std::move(later_laid);
  QM_TRY(part_bent_faces(earlier, earlier_unsnapped, later, later_unsnapped, along));
  return SnappedPair{std::move(earlier), std::move(later), run_along};
}

}  // namespace qm
