#include "model/solids/bent_cut_ends.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>
#include <span>
#include <tuple>
#include <utility>
#include <vector>

#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"
#include "model/solids/operand.h"
#include "model/solids/side_crossings.h"

namespace qm {
namespace {

/// Inches. How far the bend that a cut takes at the parting may lead it from the straight line between its ends.
constexpr double kMostCutBend = 4 * kTolerance;

/// The cosine below which two ways along sides run opposite, as the two ways along one side do.
constexpr double kOppositeCosine = -1 + 1e-6;

/// A line that leaves the end, along a cut of the face or along the side that the end lies on, with the point where
/// the parting crosses it.
struct Way {
  Vec3 parting;
  double room = 0;                 ///< How far the line runs from the end.
  std::optional<std::size_t> cut;  ///< The cut, by its place among the face's cuts.
  /// Whether the parting meets the cut at its far end. Where the face and the other face that made the cut meet at a
  /// small angle, the end, on that face and a hair off this one's plane, lies farther from their line than the cut may
  /// bend; where the cut is too short to be parted along, there is no room for it to bend. The cut then stays straight,
  /// and the parting runs on to its far end: the thin triangle it leaves is flat, and holds the end. So it runs along a
  /// side to the face's corner where that lies too near the end to part the side short of it.
  bool to_far_end = false;
  /// Which way the line runs from the end; none (zero) for a way to a cut's far end.
  Vec3 direction;
  /// Where the cut runs along a side of the other solid, the same cut as made with the other face along that side: it
  /// goes as this one does in this face alone, and stays straight in that other face.
  std::optional<std::size_t> twin;
};

/// Whether the point lies clear of the other solid's faces, beyond the loose tolerance of every one it lies over but
/// those of `but`.
bool clear_of(const SolidOperand& other, const Vec3& point, std::span<const std::uint32_t> but = {}) {
  return std::ranges::none_of(other.faces_near(Aabb{point, point}.grown(kLooseTolerance)), [&](std::uint32_t near) {
    if (std::ranges::find(but, near) != but.end()) return false;
    const FacePolygon& face = other.faces[near];
    return std::abs(face.plane.signed_distance(point)) <= kLooseTolerance &&
           face.locate(point, kTolerance) != PointInPolygon::Outside;
  });
}

/// Where a side of the other solid runs along the face within the tolerance of its plane and reaches the end, both
/// faces along the side made the same cut, each with a line of its own where it meets this face's plane. The side runs
/// a hair off the plane, and the two lines part from each other by as much, so that no parting across them is wider
/// than a side may be. Where only one of the two faces passes through this face's plane there, its line running in it
/// while the other's runs outside the other face, the two are one way. Where the cut's far end lies in the face's
/// plane, the cut stays straight, on the side, and the parting runs on to that end: the thin triangles on either hand
/// of it are flat, and the faces along the side keep their planes. Otherwise the way is on the line of the face that
/// passes through, and the other face keeps the side straight, as its own boundary. Where both faces pass through the
/// plane or neither does, the side dips into the face or stands over it, and the two stay apart: taken straight, the
/// side would be met by the face's pieces on both hands, and the result would touch itself along it.
void merge_twin_cuts(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other, const Vec3& end,
                     std::vector<Way>& ways) {
  const auto same_cut = [&](const Way& a, const Way& b) {
    const Segment& p = made.cuts[*a.cut];
    const Segment& q = made.cuts[*b.cut];
    return made.with[*a.cut] != made.with[*b.cut] && ((key_of(p.a) == key_of(q.a) && key_of(p.b) == key_of(q.b)) ||
                                                      (key_of(p.a) == key_of(q.b) && key_of(p.b) == key_of(q.a)));
  };
  const auto runs_in = [&](const Way& way) {
    return other.faces[made.with[*way.cut]].locate(way.parting, 1e-9) == PointInPolygon::Inside;
  };
  for (std::size_t i = 0; i < ways.size(); ++i) {
    if (!ways[i].cut || ways[i].to_far_end || ways[i].twin) continue;
    for (std::size_t k = i + 1; k < ways.size(); ++k) {
      if (!ways[k].cut || ways[k].to_far_end || ways[k].twin || !same_cut(ways[i], ways[k])) continue;
      const bool in_first = runs_in(ways[i]);
      if (in_first == runs_in(ways[k])) break;
      if (!in_first) std::swap(ways[i], ways[k]);
      const Segment& cut = made.cuts[*ways[i].cut];
      const Vec3& far = key_of(cut.a) == key_of(end) ? cut.b : cut.a;
      if (std::abs(face.plane.signed_distance(far)) <= kMostFaceBend) {
        ways[i] = {far, distance(end, far), ways[i].cut, true, {}, ways[k].cut};
      } else {
        ways[i].twin = ways[k].cut;
      }
      ways.erase(ways.begin() + static_cast<std::ptrdiff_t>(k));
      break;
    }
  }
}

/// Where a side that the end lies on reaches a corner of the face too near the end to part the side short of it.
enum class NearCorners {
  /// The way along the side is parted short of the corner all the same, and the parting fails there.
  Kept,
  /// The way runs on to the corner, where that lies clear of the other solid, and the corner takes the parting.
  Taken,
  /// The same where the corner lies clear of the other solid's faces but those that pass through the end: as where a
  /// side of the other solid meets the face's side a hair from that corner, and the faces along it pass the corner
  /// within the tolerance too.
  TakenBesideCrossed,
};

/// How a cut that ends there runs on from the parting.
enum class CutWays {
  /// On the line where the face meets the other face that made it, where the cut can bend so far.
  Bent,
  /// Straight on to its far end, where that lies in the face's plane: the thin triangle on either hand of it is flat.
  StraightWhereFlat,
};

/// The lines that leave `end` in the face, the parting `reach` along each: the cuts that end there, each on the line
/// where the face meets the other face that made it or as `cut_ways` says, and the side that the end lies on, both
/// ways. None where the end lies on a corner, or on a cut made with a face that the face lies on, since no line runs
/// there that both share. `crossed` are the faces of the other solid that pass through the end.
std::optional<std::vector<Way>> ways_from(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                          const Vec3& end, double reach, NearCorners near_corners, CutWays cut_ways,
                                          std::span<const std::uint32_t> crossed) {
  std::vector<Way> ways;
  for (std::size_t c = 0; c < made.cuts.size(); ++c) {
    const Segment& cut = made.cuts[c];
    const bool from_a = key_of(cut.a) == key_of(end);
    if (!from_a && key_of(cut.b) != key_of(end)) continue;
    const Vec3& far = from_a ? cut.b : cut.a;
    const auto line = plane_meeting(face.plane, other.faces[made.with[c]].plane);
    if (!line) return std::nullopt;
    const double at = dot(line->direction, end - line->origin);
    const double room = distance(end, far);
    if (cut_ways == CutWays::StraightWhereFlat && std::abs(face.plane.signed_distance(far)) <= kMostFaceBend) {
      ways.push_back({far, room, c, true});
      continue;
    }
    if (distance(line->at(at), end) > kMostCutBend || room < 3 * kLeastPartingReach) {
      if (!(std::abs(face.plane.signed_distance(far)) <= kMostFaceBend)) return std::nullopt;
      ways.push_back({far, room, c, true});
      continue;
    }
    const double away = dot(line->direction, far - end) < 0 ? -reach : reach;
    ways.push_back({line->at(at + away), room, c, false, away < 0 ? -line->direction : line->direction});
  }
  merge_twin_cuts(face, made, other, end, ways);
  bool at_corner = false;
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    const SegmentPoint foot = closest_point_on_segment(end, p, q);
    if (distance(foot.point, end) > kTolerance) return;
    for (const Vec3& target : {p, q}) {
      const auto direction = vec3_normalize_checked(target - foot.point);
      at_corner = at_corner || !direction;
      if (!direction) continue;
      const double room = distance(foot.point, target);
      const bool taken = near_corners == NearCorners::Taken
                             ? clear_of(other, target)
                             : near_corners == NearCorners::TakenBesideCrossed && clear_of(other, target, crossed);
      if (room < kLeastPartingRoom && taken) {
        ways.push_back({target, room, std::nullopt, true});
      } else {
        ways.push_back({foot.point + *direction * reach, room, std::nullopt, false, *direction});
      }
    }
  });
  if (at_corner) return std::nullopt;
  return ways;
}

/// Whether the way runs from `end` to its parting along a side that `face` shares with `cut_with`, the face of the
/// other solid that its cut was made with, away from that side's ends: the cut then lies on both faces all the way
/// out, as the end does, and the parting point is no nearer the one than the other. Near a corner of the other solid
/// other faces meet as well.
bool along_shared_side(const Way& way, const Vec3& end, const FacePolygon& face, const FacePolygon& cut_with) {
  bool along = false;
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    if (along || point_segment_distance(end, p, q) > kTolerance ||
        point_segment_distance(way.parting, p, q) > kTolerance || distance(end, p) <= kLooseTolerance ||
        distance(end, q) <= kLooseTolerance) {
      return;
    }
    for_each_side(cut_with,
                  [&](const Vec3& a, const Vec3& b) { along = along || (a == q && b == p) || (a == p && b == q); });
  });
  return along;
}

/// The short cuts that part the face around `end`, one across each corner that its pieces have there, and the ways
/// that they part.
struct Parting {
  std::vector<Segment> across;
  std::vector<Way> ways;
  /// Whether every parting point lies clear of the faces of the other solid that its way does not run in: one within
  /// the tolerance of such a face is on it, neither in nor out.
  bool clear = true;
  /// The same, but for the faces that pass through the end itself, along the other solid's side where two sides cross
  /// there: every parting point near the end is near them, and only one within the tolerance lies on them.
  bool clear_of_all_but_crossed = true;
};

/// Whether a parting point along the side that the end lies on may lie within the tolerance of `crossed_face`, a face
/// of the other solid through the end, `cuts_of_crossed` its cuts: where the side runs along that face, every point of
/// the side near the end does, and no parting farther out would lie clearer of it. That holds only where a cut of the
/// face ends at the end and bends onto its line there, so that the parting runs across the face rather than along the
/// side or out to a far corner, and where the point lies clear of the crossed face's own cuts, whose edges would take
/// it in.
bool may_lie_on_crossed(const Way& way, std::span<const Way> ways, const FacePolygon& crossed_face,
                        std::span<const Segment> cuts_of_crossed) {
  if (way.cut || !(std::abs(dot(way.direction, crossed_face.plane.normal)) < kRunningAlongSine)) return false;
  if (std::ranges::none_of(ways, [](const Way& w) { return w.cut.has_value(); }) ||
      std::ranges::any_of(ways, [](const Way& w) { return w.to_far_end; })) {
    return false;
  }
  return std::ranges::none_of(cuts_of_crossed, [&](const Segment& cut) {
    return point_segment_distance(way.parting, cut.a, cut.b) <= kTolerance / 2;
  });
}

/// Whether the corner between the two ways is a sliver that no parting can cross: a cut that runs on beside the side
/// that the end lies on, a hair from it, leaves the two closer together at every reach than a side may be long. The
/// sliver is left whole, and holds the bend over its small area only.
bool is_sliver_beside_side(const Way& a, const Way& b) {
  const double apart = distance(a.parting, b.parting);
  return a.cut.has_value() != b.cut.has_value() && dot(a.direction, b.direction) > 0 &&
         length(cross(a.direction, b.direction)) < kRunningAlongSine && apart <= 2 * kTolerance &&
         apart > kMinEdgeLength;
}

/// The parting `reach` out along every way, or none where a cut would have to bend too far to run on where its faces
/// meet. `crossed` are the faces of the other solid that pass through the end, as `BentEnd` has them, and
/// `made_by_other` the cuts of the other solid's faces.
std::optional<Parting> parting_within(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                      std::span<const MadeCuts> made_by_other, const Vec3& end,
                                      std::span<const std::uint32_t> crossed, double reach, NearCorners near_corners,
                                      CutWays cut_ways) {
  auto ways = ways_from(face, made, other, end, reach, near_corners, cut_ways, crossed);
  if (!ways) return std::nullopt;
  for (const Way& way : *ways) {
    if (way.cut && !way.to_far_end &&
        point_segment_distance(way.parting, made.cuts[*way.cut].a, made.cuts[*way.cut].b) > kMostCutBend) {
      return std::nullopt;
    }
  }
  Parting parting;
  // Whether a parting point lies within the tolerance of a crossed face that it may lie on.
  bool on_crossed = false;
  for (const Way& way : *ways) {
    // The far end of a cut is a corner of the face's pieces already.
    if (way.to_far_end) continue;
    const std::optional<std::uint32_t> runs_in = way.cut ? std::optional{made.with[*way.cut]} : std::nullopt;
    for (const std::uint32_t near : other.faces_near(Aabb{way.parting, way.parting}.grown(kLooseTolerance))) {
      const FacePolygon& other_face = other.faces[near];
      const bool on = near != runs_in && !(runs_in && along_shared_side(way, end, other_face, other.faces[*runs_in])) &&
                      std::abs(other_face.plane.signed_distance(way.parting)) <= kLooseTolerance &&
                      other_face.locate(way.parting, kTolerance) != PointInPolygon::Outside;
      if (!on) continue;
      parting.clear = false;
      if (std::ranges::find(crossed, near) == crossed.end() ||
          (std::abs(other_face.plane.signed_distance(way.parting)) <= kTolerance &&
           !may_lie_on_crossed(way, *ways, other_face, made_by_other[near].cuts))) {
        parting.clear_of_all_but_crossed = false;
      } else if (std::abs(other_face.plane.signed_distance(way.parting)) <= kTolerance) {
        on_crossed = true;
      }
    }
  }

  const PlaneBasis basis(face.plane);
  const Vec2 centre = basis.to_2d(end);
  std::vector<std::pair<double, std::size_t>> spokes;
  for (std::size_t w = 0; w < ways->size(); ++w) {
    const Vec2 out = basis.to_2d((*ways)[w].parting) - centre;
    spokes.emplace_back(std::atan2(out.y, out.x), w);
  }
  std::ranges::sort(spokes);

  const bool by_sides_alone = std::ranges::none_of(*ways, [](const Way& way) { return way.cut.has_value(); });
  for (std::size_t i = 0; i < spokes.size(); ++i) {
    const std::size_t next = (i + 1) % spokes.size();
    const double turn = spokes[next].first - spokes[i].first + (next == 0 ? kTau : 0);
    const Way& from = (*ways)[spokes[i].second];
    const Way& to = (*ways)[spokes[next].second];
    // The half-plane beyond the side that the end lies on is no corner of the face, though from an end a hair inside
    // the side it spans a little less than half a turn: a parting across it would run along the side. The side alone
    // is parted so where no cut ends there, below.
    const bool beyond_side = !from.cut && !to.cut && dot(from.direction, to.direction) < kOppositeCosine;
    if (!(turn < kPi - 1e-6) || (beyond_side && !by_sides_alone) || is_sliver_beside_side(from, to)) continue;
    const Segment across{from.parting, to.parting};
    if (face.locate((across.a + across.b) / 2, 1e-9) == PointInPolygon::Inside) parting.across.push_back(across);
  }
  // Where no cut of the face ends there, the end comes into the face's side from the faces around: the side is parted
  // on both sides of it, so that it bends the face only between them.
  if (by_sides_alone && ways->size() == 2) parting.across.push_back({(*ways)[0].parting, (*ways)[1].parting});
  // A point on a crossed face is taken only where the parting runs across the face from the side: where the corners
  // beside the side are all left whole, it parts only between the cuts, and bends them while the end stays bent.
  const auto from_side = [&](const Segment& across) {
    return std::ranges::any_of(
        *ways, [&](const Way& way) { return !way.cut && (across.a == way.parting || across.b == way.parting); });
  };
  if (on_crossed && std::ranges::none_of(parting.across, from_side)) parting.clear_of_all_but_crossed = false;
  parting.ways = std::move(*ways);
  return parting;
}

/// The parting as near the end as the narrowest corner there allows, and short of anything else along the ways. Where
/// every parting within the room lies near a face that passes through the end, the nearest that lies clear of the
/// others, and beyond the tolerance of those, is taken: the face would otherwise stay whole and bent, and move the
/// volume by the bend times its area.
std::optional<Parting> parting_reaching(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                        std::span<const MadeCuts> made_by_other, const Vec3& end,
                                        std::span<const std::uint32_t> crossed, NearCorners near_corners,
                                        CutWays cut_ways) {
  const auto ways = ways_from(face, made, other, end, kPartingReach, near_corners, cut_ways, crossed);
  if (!ways) return std::nullopt;
  double room = kInfinity;
  for (const Way& way : *ways) {
    if (!way.to_far_end) room = std::min(room, way.room);
  }
  double reach = std::min(kPartingReach, room / 3);
  std::optional<Parting> on_crossed;
  while (reach >= kLeastPartingReach && reach <= room / 3) {
    auto parting = parting_within(face, made, other, made_by_other, end, crossed, reach, near_corners, cut_ways);
    if (!parting) return std::nullopt;
    double shortest = kInfinity;
    for (const Segment& across : parting->across) shortest = std::min(shortest, distance(across.a, across.b));
    if (parting->across.empty() || !(shortest > 0)) return std::nullopt;
    if (parting->clear && shortest > 2 * kTolerance) return parting;
    if (!on_crossed && parting->clear_of_all_but_crossed && shortest > 2 * kTolerance) on_crossed = parting;
    // Across a narrow corner the parting is shorter than a side may be, and near the end a way that leaves a face of
    // the other solid at a small angle is still on it: go out as far as it takes.
    reach *= std::max(parting->clear ? 1.0 : 2.0, 3 * kTolerance / shortest);
  }
  return on_crossed;
}

/// The same, where it can be had with every way parted short of its end; else with the ways along a side run on to a
/// corner of the face too near to part the side short of it; else with the cuts whose far ends lie in the face's plane
/// run straight on to those ends. That last is for where every parting on the cuts' lines lies within the tolerance of
/// a face of the other solid that passes through the end, or across too narrow a corner: as where a side of the other
/// solid runs along the face a hair off its plane, and the faces along that side meet the face on lines a hair from it
/// and from each other. Last of all, where the sides met where the point leaves the fewest planes and the face is
/// flat, the same two again with the ways along a side run on to such a corner that lies near only the faces that pass
/// through the end; a face that the snap bent keeps the partings it has. Left so, the face would stay whole and bent.
std::optional<Parting> parting_at(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                  std::span<const MadeCuts> made_by_other, const Vec3& end,
                                  std::span<const std::uint32_t> crossed, CrampedMeetings cramped) {
  for (const auto& [near_corners, cut_ways] :
       {std::pair{NearCorners::Kept, CutWays::Bent}, std::pair{NearCorners::Taken, CutWays::Bent},
        std::pair{NearCorners::Taken, CutWays::StraightWhereFlat},
        std::pair{NearCorners::TakenBesideCrossed, CutWays::Bent},
        std::pair{NearCorners::TakenBesideCrossed, CutWays::StraightWhereFlat}}) {
    if (near_corners == NearCorners::TakenBesideCrossed &&
        (cramped != CrampedMeetings::FewestPlanes || polygon_bend(face) > kMostFaceBend)) {
      break;
    }
    if (auto parting = parting_reaching(face, made, other, made_by_other, end, crossed, near_corners, cut_ways)) {
      return parting;
    }
  }
  return std::nullopt;
}

/// Replaces the cut in the list by the two from its end to `bend` and on to its other end.
void bend_cut(MadeCuts& made, std::size_t c, const Vec3& end, const Vec3& bend) {
  const Segment cut = made.cuts[c];
  const bool from_a = key_of(cut.a) == key_of(end);
  made.cuts[c] = from_a ? Segment{cut.a, bend} : Segment{bend, cut.b};
  made.cuts.push_back(from_a ? Segment{bend, cut.b} : Segment{cut.a, bend});
  made.with.push_back(made.with[c]);
}

/// Whether the face of the other solid that made the cut keeps it straight where the bent face turns it at `bend`:
/// where the cut runs along a side of that face, all of it in the face's plane, and the turn lies outside the face.
/// Taken in, the turn would part the face's pieces from the side, and its neighbour across the side would bend to meet
/// them there; kept straight, the two meet along the side itself, and the turn goes into the side only where a piece of
/// the bent face lies along it.
bool keeps_cut_straight(const FacePolygon& face, const Segment& cut, const Vec3& bend) {
  if (face.locate(bend, kMostFaceBend) != PointInPolygon::Outside) return false;
  bool along_side = false;
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    along_side = along_side || (point_segment_distance(cut.a, p, q) <= kMostFaceBend &&
                                point_segment_distance(cut.b, p, q) <= kMostFaceBend);
  });
  return along_side;
}

/// Bends the cut of face `f` from `end` at `bend`, and the same cut of the other solid's face that made it, unless that
/// face keeps it straight.
void bend_in_both(const SolidOperand& other, std::vector<MadeCuts>& made, std::vector<MadeCuts>& made_by_other,
                  std::uint32_t f, std::size_t c, const Vec3& end, const Vec3& bend) {
  const Segment cut = made[f].cuts[c];
  bend_cut(made[f], c, end, bend);
  const std::uint32_t g = made[f].with[c];
  if (keeps_cut_straight(other.faces[g], cut, bend)) return;
  MadeCuts& with = made_by_other[g];
  for (std::size_t k = 0; k < with.cuts.size(); ++k) {
    if (with.with[k] == f && key_of(with.cuts[k].a) == key_of(cut.a) && key_of(with.cuts[k].b) == key_of(cut.b)) {
      bend_cut(with, k, end, bend);
      break;
    }
  }
}

/// How steeply a cut from an end of a bent stretch must cross the line beside it, to turn onto its planes' line there.
constexpr double kLeastStripCrossingSine = 0.5;

/// A cut of the face that runs beside one of its sides, a hair off its plane all the way: a face of the other solid
/// passes along the side within the tolerance and meets the face's neighbour across the side on a line beside it,
/// which both faces take in the side's place. The whole stretch of the side between the cut's ends then leaves the
/// face's plane, and so would every piece beside it, however far it reached. So the face is parted along a line beside
/// the side, from a little beyond one end of the cut to a little beyond the other, and only the thin strip between the
/// two leans; each other cut from an end runs on the line where its two faces meet from that line on, in the cuts of
/// both.
struct BentStretch {
  std::array<Vec3, 2> ends;
  std::array<Segment, 3> parting;  ///< Out from the side, along it, and back to it.
  /// The other cuts from the ends, each with the end it leaves and where it turns.
  std::vector<std::tuple<std::size_t, Vec3, Vec3>> bends;
};

std::optional<BentStretch> bent_stretch(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                        std::size_t c) {
  const Segment& cut = made.cuts[c];
  for (const Vec3& end : {cut.a, cut.b}) {
    const double off = std::abs(face.plane.signed_distance(end));
    if (!(off > kMostFaceBend && off <= kTolerance)) return std::nullopt;
  }
  // Where a face of the other solid runs along this one there, the laying took the two by their bent planes.
  const auto runs_along = [&](std::uint32_t near) {
    return std::abs(dot(face.plane.normal, other.faces[near].plane.normal)) >= kParallelNormalCosine;
  };
  if (std::ranges::any_of(other.faces_near(aabb_of(cut.a, cut.b).grown(kLooseTolerance)), runs_along)) {
    return std::nullopt;
  }
  std::optional<BentStretch> found;
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    if (found || point_segment_distance(cut.a, p, q) > kTolerance || point_segment_distance(cut.b, p, q) > kTolerance) {
      return;
    }
    const auto along = vec3_normalize_checked(q - p);
    if (!along) return;
    const double length = distance(p, q);
    std::array<Vec3, 2> ends{cut.a, cut.b};
    std::array<double, 2> at{dot(*along, cut.a - p), dot(*along, cut.b - p)};
    if (at[0] > at[1]) {
      std::swap(ends[0], ends[1]);
      std::swap(at[0], at[1]);
    }
    const double reach = std::min({kPartingReach, at[0] / 3, (length - at[1]) / 3});
    if (!(reach >= kLeastPartingReach)) return;
    Vec3 inward = cross(face.plane.normal, *along);
    const Vec3 middle = p + *along * ((at[0] + at[1]) / 2);
    if (face.locate(middle + inward * reach, 1e-9) != PointInPolygon::Inside) inward = -inward;
    const Vec3 from = p + *along * (at[0] - reach);
    const Vec3 to = p + *along * (at[1] + reach);
    const Vec3 from_in = from + inward * reach;
    const Vec3 to_in = to + inward * reach;
    for (const Vec3& point : {from_in, to_in, (from_in + to_in) / 2}) {
      if (face.locate(point, 1e-9) != PointInPolygon::Inside) return;
    }
    for (const Vec3& point : {from, from_in, to_in, to}) {
      if (!clear_of(other, point)) return;
    }
    BentStretch stretch{ends, {Segment{from, from_in}, Segment{from_in, to_in}, Segment{to_in, to}}, {}};
    for (std::size_t k = 0; k < made.cuts.size(); ++k) {
      const Segment& other_cut = made.cuts[k];
      const auto is_end = [&](const Vec3& point) {
        return key_of(point) == key_of(ends[0]) || key_of(point) == key_of(ends[1]);
      };
      if (is_end(other_cut.a) && is_end(other_cut.b)) continue;
      for (const Vec3& end : ends) {
        const bool from_a = key_of(other_cut.a) == key_of(end);
        if (!from_a && key_of(other_cut.b) != key_of(end)) continue;
        const Vec3& far = from_a ? other_cut.b : other_cut.a;
        const auto line = plane_meeting(face.plane, other.faces[made.with[k]].plane);
        const double across = line ? dot(line->direction, inward) : 0;
        if (std::abs(across) < kLeastStripCrossingSine) return;
        const Vec3 bend = line->at((reach - dot(line->origin - p, inward)) / across);
        if (point_segment_distance(bend, other_cut.a, other_cut.b) > kMostCutBend ||
            !(distance(bend, end) < distance(far, end) - kLeastPartingReach)) {
          return;
        }
        stretch.bends.emplace_back(k, end, bend);
      }
    }
    found = std::move(stretch);
  });
  return found;
}

/// Where the line from `from` along `along`, in the face's plane, meets the side from `p` to `q`, well inside it.
std::optional<Vec3> meeting_with_side(const Vec3& normal, const Vec3& from, const Vec3& along, const Vec3& p,
                                      const Vec3& q) {
  const Vec3 side = q - p;
  const double across = dot(cross(side, along), normal);
  if (!(std::abs(across) > kRunningAlongSine * length(side))) return std::nullopt;
  const double s = dot(cross(from - p, along), normal) / across;
  const double room = kLeastPartingReach / length(side);
  if (!(s > room && s < 1 - room)) return std::nullopt;
  return p + side * s;
}

/// The lines that part the face beside its cut `c` on either hand, from side to side, where the cut runs across the
/// face from one side to another: a hand without room for one, clear of the other solid and of the face's other cuts,
/// has none, as the piece there is thin already.
std::vector<Segment> lines_beside_cut(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                      std::size_t c) {
  const Segment& cut = made.cuts[c];
  if (!(distance(cut.a, cut.b) > kLeastPartingRoom)) return {};
  // Where a face of the other solid runs along this one there, the laying took the two by their bent planes.
  const auto runs_along = [&](std::uint32_t near) {
    return std::abs(dot(face.plane.normal, other.faces[near].plane.normal)) >= kParallelNormalCosine;
  };
  if (std::ranges::any_of(other.faces_near(aabb_of(cut.a, cut.b).grown(kLooseTolerance)), runs_along)) return {};
  // The sides that the two ends lie on, each end on one side alone.
  std::array<std::optional<Segment>, 2> sides;
  for (std::size_t e = 0; e < 2; ++e) {
    const Vec3& end = e == 0 ? cut.a : cut.b;
    int on = 0;
    for_each_side(face, [&](const Vec3& p, const Vec3& q) {
      if (point_segment_distance(end, p, q) > kTolerance) return;
      sides[e] = Segment{p, q};
      ++on;
    });
    if (on != 1) return {};
  }
  if (*sides[0] == *sides[1]) return {};
  const Vec3& normal = face.plane.normal;
  const Vec3 from = face.plane.project(cut.a);
  const auto along = vec3_normalize_checked(face.plane.project(cut.b) - from);
  if (!along) return {};
  const Vec3 aside = cross(normal, *along);
  const auto same_ends = [&](const Segment& other_cut) {
    return (key_of(other_cut.a) == key_of(cut.a) && key_of(other_cut.b) == key_of(cut.b)) ||
           (key_of(other_cut.a) == key_of(cut.b) && key_of(other_cut.b) == key_of(cut.a));
  };
  std::vector<Segment> parting;
  for (const double hand : {-1.0, 1.0}) {
    const Vec3 start = from + aside * (hand * kPartingReach);
    const auto first = meeting_with_side(normal, start, *along, sides[0]->a, sides[0]->b);
    const auto last = meeting_with_side(normal, start, *along, sides[1]->a, sides[1]->b);
    if (!first || !last) continue;
    const Segment line{*first, *last};
    const bool inside = std::ranges::all_of(std::array{0.25, 0.5, 0.75}, [&](double t) {
      return face.locate(lerp(line.a, line.b, t), 1e-9) == PointInPolygon::Inside;
    });
    if (!inside || !clear_of(other, line.a) || !clear_of(other, line.b) || !clear_of(other, (line.a + line.b) / 2)) {
      continue;
    }
    const bool meets_other_cut = std::ranges::any_of(made.cuts, [&](const Segment& other_cut) {
      return !same_ends(other_cut) &&
             segment_segment_closest(line.a, line.b, other_cut.a, other_cut.b).distance <= kTolerance;
    });
    if (!meets_other_cut) parting.push_back(line);
  }
  return parting;
}

/// The line that parts the face beside its side from `p` to `q`, inside it, from the side before (from `before` to `p`)
/// to the side after (from `q` to `after`): none where there is no room for one clear of the other solid and of the
/// face's cuts.
std::optional<Segment> line_beside_side(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                        const Vec3& before, const Vec3& p, const Vec3& q, const Vec3& after) {
  const auto along = vec3_normalize_checked(q - p);
  if (!along || !(distance(p, q) > kLeastPartingRoom)) return std::nullopt;
  const Vec3& normal = face.plane.normal;
  Vec3 inward = cross(normal, *along);
  if (face.locate((p + q) / 2 + inward * kPartingReach, 1e-9) != PointInPolygon::Inside) inward = -inward;
  const Vec3 start = p + inward * kPartingReach;
  const auto first = meeting_with_side(normal, start, *along, before, p);
  const auto last = meeting_with_side(normal, start, *along, q, after);
  if (!first || !last) return std::nullopt;
  const Segment line{*first, *last};
  const bool inside = std::ranges::all_of(std::array{0.25, 0.5, 0.75}, [&](double t) {
    return face.locate(lerp(line.a, line.b, t), 1e-9) == PointInPolygon::Inside;
  });
  if (!inside || !clear_of(other, line.a) || !clear_of(other, line.b) || !clear_of(other, (line.a + line.b) / 2)) {
    return std::nullopt;
  }
  const bool meets_cut = std::ranges::any_of(made.cuts, [&](const Segment& cut) {
    return segment_segment_closest(line.a, line.b, cut.a, cut.b).distance <= kTolerance;
  });
  if (meets_cut) return std::nullopt;
  return line;
}

/// Whether a face of `solid` but `f` across its side from `p` to `q` holds the point over its own area: there a piece
/// of that face between the side and the point keeps the point in that face's plane, and the side does not take it.
bool held_across_side(const SolidOperand& solid, std::uint32_t f, const Vec3& p, const Vec3& q, const Vec3& point) {
  return std::ranges::any_of(solid.faces_near(aabb_of(p, q).grown(kTolerance)), [&](std::uint32_t across) {
    if (across == f) return false;
    bool shares_side = false;
    for_each_side(solid.faces[across], [&](const Vec3& a, const Vec3& b) {
      shares_side = shares_side || (distance(a, q) <= kTolerance && distance(b, p) <= kTolerance);
    });
    return shares_side && solid.faces[across].locate(point, 1e-9) == PointInPolygon::Inside;
  });
}

/// A cut of the face that runs across it from side to side, a hair off its plane all the way, on the same hand of it:
/// a side of the other solid passes along the face within the tolerance, and both faces along that side made the cut
/// along it. Where its ends cannot be parted around, every piece of the face that holds the cut leans by the whole way,
/// however wide it is, and the face's solid loses or gains the wedge under it. So the face is parted beside the cut on
/// either hand, along a line from side to side, and only the thin strips between those lines and the cut lean. These
/// are the lines (`lines_beside_cut`).
std::vector<Segment> parting_beside_crossing(const FacePolygon& face, const MadeCuts& made, const SolidOperand& other,
                                             std::size_t c) {
  const Segment& cut = made.cuts[c];
  const double off_a = face.plane.signed_distance(cut.a);
  const double off_b = face.plane.signed_distance(cut.b);
  for (const double off : {off_a, off_b}) {
    if (!(std::abs(off) > kMostFaceBend && std::abs(off) <= kTolerance)) return {};
  }
  if (!(off_a * off_b > 0)) return {};
  return lines_beside_cut(face, made, other, c);
}

}  // namespace

void part_around_bent_ends(const SolidOperand& solid, const SolidOperand& other, std::span<const BentEnd> crossings,
                           std::vector<MadeCuts>& made, std::vector<MadeCuts>& made_by_other, CrampedMeetings cramped) {
  std::vector<BentEnd> ends(crossings.begin(), crossings.end());
  for (std::uint32_t f = 0; f < made.size(); ++f) {
    for (const Segment& cut : made[f].cuts) {
      for (const Vec3& end : {cut.a, cut.b}) {
        if (std::abs(solid.faces[f].plane.signed_distance(end)) > kMostFaceBend) ends.push_back({f, end});
      }
    }
  }
  const auto order = [](const BentEnd& end) { return std::pair{end.face, key_of(end.point)}; };
  std::vector<std::pair<std::uint32_t, PointKey>> in_stretches;
  for (std::uint32_t f = 0; f < made.size(); ++f) {
    for (std::size_t c = 0; c < made[f].cuts.size(); ++c) {
      const auto stretch = bent_stretch(solid.faces[f], made[f], other, c);
      if (!stretch) continue;
      for (const auto& [k, end, bend] : stretch->bends) bend_in_both(other, made, made_by_other, f, k, end, bend);
      made[f].parting.insert(made[f].parting.end(), stretch->parting.begin(), stretch->parting.end());
      for (const Vec3& end : stretch->ends) in_stretches.emplace_back(f, key_of(end));
    }
  }
  std::erase_if(ends,
                [&](const BentEnd& end) { return std::ranges::find(in_stretches, order(end)) != in_stretches.end(); });
  std::ranges::sort(ends, {}, order);
  // An end that several crossings or cuts name is parted once, clear of what all its crossings pass through.
  std::size_t kept = 0;
  for (std::size_t i = 0; i < ends.size(); ++i) {
    if (kept > 0 && order(ends[kept - 1]) == order(ends[i])) {
      std::vector<std::uint32_t>& crossed = ends[kept - 1].crossed;
      for (const std::uint32_t g : ends[i].crossed) {
        if (std::ranges::find(crossed, g) == crossed.end()) crossed.push_back(g);
      }
    } else {
      if (kept != i) ends[kept] = std::move(ends[i]);
      ++kept;
    }
  }
  ends.resize(kept);

  std::vector<std::pair<std::uint32_t, PointKey>> unparted;
  // A parting point on a side that runs along a face of either solid a hair off its plane, as the sharp edge of a wedge
  // a hair inside the other solid's face does, comes into that face's cut there: every piece of the face that holds
  // the cut takes the point and leans by as much over its whole width, in the results that keep this face's pieces
  // beside it and not in the others, which then miss each other by the wedge under those pieces. So that face is
  // parted beside the cut on either hand, and only the strips between lean. So too where a side of that face takes the
  // point in, as where the sharp edge runs a hair outside the face along the plane of the face across its side: that
  // face is parted beside the side, and only the strip between leans; not where the face across the side holds the
  // point over its own area, as a thin piece of it then keeps the point flat. These are the cuts and sides so taken
  // in, by solid (0 for this one), face and cut, or side after the face's cuts, with the lines beside each; none for an
  // end where one of its faces has no such lines, as strips beside some of them alone move the meeting there onto the
  // others.
  using TakenIn = std::array<std::size_t, 3>;
  std::vector<std::pair<TakenIn, std::vector<Segment>>> taking_in;
  const auto taken_in = [&](std::uint32_t parted, std::span<const Way> ways) {
    std::vector<std::pair<TakenIn, std::vector<Segment>>> found;
    for (const Way& way : ways) {
      if (way.to_far_end) continue;
      const Vec3& point = way.parting;
      for (const std::size_t of : {0, 1}) {
        const SolidOperand& holder = of == 0 ? solid : other;
        const std::vector<MadeCuts>& cuts_of = of == 0 ? made : made_by_other;
        for (const std::uint32_t g : holder.faces_near(Aabb{point, point}.grown(kTolerance))) {
          if (of == 0 && g == parted) continue;
          const double off = std::abs(holder.faces[g].plane.signed_distance(point));
          if (!(off > kMostFaceBend && off <= kTolerance)) continue;
          const std::vector<Segment>& cuts = cuts_of[g].cuts;
          for (std::size_t k = 0; k < cuts.size(); ++k) {
            if (!(point_segment_distance(point, cuts[k].a, cuts[k].b) <= kTolerance)) continue;
            std::vector<Segment> beside = lines_beside_cut(holder.faces[g], cuts_of[g], of == 0 ? other : solid, k);
            if (beside.empty()) return;
            found.emplace_back(TakenIn{of, g, k}, std::move(beside));
          }
          std::size_t side = cuts.size();
          bool parted_beside = true;
          for_each_loop(holder.faces[g], [&](const std::vector<Vec3>& loop) {
            const std::size_t n = loop.size();
            for (std::size_t i = 0; i < n; ++i, ++side) {
              const Vec3& p = loop[i];
              const Vec3& q = loop[(i + 1) % n];
              if (!parted_beside || !(point_segment_distance(point, p, q) <= kTolerance) ||
                  held_across_side(holder, g, p, q, point)) {
                continue;
              }
              const auto line = line_beside_side(holder.faces[g], cuts_of[g], of == 0 ? other : solid,
                                                 loop[(i + n - 1) % n], p, q, loop[(i + 2) % n]);
              if (!line) {
                parted_beside = false;
                continue;
              }
              found.emplace_back(TakenIn{of, g, side}, std::vector<Segment>{*line});
            }
          });
          if (!parted_beside) return;
        }
      }
    }
    for (auto& entry : found) {
      const bool known = std::ranges::any_of(taking_in, [&](const auto& seen) { return seen.first == entry.first; });
      if (!known) taking_in.push_back(std::move(entry));
    }
  };
  for (const auto& [f, end, crossed] : ends) {
    const FacePolygon& face = solid.faces[f];
    const double off = std::abs(face.plane.signed_distance(end));
    if (!(off > kMostFaceBend && off <= kTolerance)) continue;
    const auto parting = parting_at(face, made[f], other, made_by_other, end, crossed, cramped);
    if (!parting) {
      unparted.emplace_back(f, key_of(end));
      continue;
    }
    for (const Way& way : parting->ways) {
      if (way.cut && !way.to_far_end) bend_in_both(other, made, made_by_other, f, *way.cut, end, way.parting);
      if (way.twin && !way.to_far_end) bend_cut(made[f], *way.twin, end, way.parting);
    }
    made[f].parting.insert(made[f].parting.end(), parting->across.begin(), parting->across.end());
    taken_in(f, parting->ways);
  }
  for (const auto& [taken, beside] : taking_in) {
    std::vector<Segment>& parting = (taken[0] == 0 ? made : made_by_other)[taken[1]].parting;
    parting.insert(parting.end(), beside.begin(), beside.end());
  }
  // A cut across the face whose ends could not be parted around is parted beside, once for it and its twin.
  for (std::uint32_t f = 0; f < made.size(); ++f) {
    for (std::size_t c = 0; c < made[f].cuts.size(); ++c) {
      const std::array ends_of_cut{std::pair{f, key_of(made[f].cuts[c].a)}, std::pair{f, key_of(made[f].cuts[c].b)}};
      const auto left = [&](const std::pair<std::uint32_t, PointKey>& end) {
        return std::ranges::find(unparted, end) != unparted.end();
      };
      if (!std::ranges::all_of(ends_of_cut, left)) continue;
      const std::vector<Segment> beside = parting_beside_crossing(solid.faces[f], made[f], other, c);
      if (beside.empty()) continue;
      made[f].parting.insert(made[f].parting.end(), beside.begin(), beside.end());
      std::erase_if(unparted,
                    [&](const auto& end) { return std::ranges::find(ends_of_cut, end) != ends_of_cut.end(); });
    }
  }
}

}  // namespace qm
