#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <tuple>
#include <unordered_map>
#include <utility>

#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"
#include "model/solids/side_crossings.h"
#include "model/topology/coplanar.h"

namespace qm {
namespace {

/// A side of the first surface, then a side of the second.
using SidePairKey = std::array<double, 12>;

/// Hashes coordinates as they compare: 0 and -0 alike.
struct CoordinatesHash {
  template <std::size_t N>
  std::size_t operator()(const std::array<double, N>& coordinates) const {
    std::uint64_t hash = 0xcbf29ce484222325;
    for (const double coordinate : coordinates) {
      hash = (hash ^ std::bit_cast<std::uint64_t>(coordinate == 0 ? 0.0 : coordinate)) * 0x100000001b3;
      hash ^= hash >> 29;
    }
    return static_cast<std::size_t>(hash);
  }
};

/// Inches. How far from a side of the other surface the end of a cut may lie, where that side passes the plane of the
/// cut's face within the tolerance of the side the end lies on, for the two sides to meet there. A side that passes the
/// other face's plane at a slant ends the cut farther along it than the tolerance.
constexpr double kMeetingReach = 0.003;

/// Inches. How far from a side of the other solid the end of a cut may lie to take the crossing that a face around
/// that side decided for it: the faces around the two sides come to them through other planes, and where these pass
/// at a slant, their ends lie farther from the other side than the reach at which the sides are first found to meet.
constexpr double kDecidedReach = 0.005;

/// Inches. How far from a side that lies on the other face both ends of a cut along the planes' meeting may lie for the
/// cut to run beside the side, a hair away, rather than across the face.
constexpr double kBesideSideReach = 2 * kLooseTolerance;

/// Inches. How far apart two faces that lie on each other, turned alike, may lie along a side of one for that side to
/// lie on the other.
constexpr double kFlushFaceReach = kLooseTolerance;

/// The sine of the angle at the end of a cut, between the cut and the way to a corner of the side it ends on, within
/// which the cut is taken on to that corner where the corner lies on both faces.
constexpr double kShallowCrossing = 0.01;

SidePairKey pair_key(const Side& of_first, const Side& of_second) {
  return {of_first.from.x,  of_first.from.y,  of_first.from.z,  of_first.to.x,  of_first.to.y,  of_first.to.z,
          of_second.from.x, of_second.from.y, of_second.from.z, of_second.to.x, of_second.to.y, of_second.to.z};
}

/// Whether a face parallel to the plane lies on it, told by its first corner. Of two faces lying on each other, one
/// turned by a hair can have its first corner off the other's plane while the other's lies on its own: each is asked.
bool lies_on(const FacePolygon& face, const Plane& plane) {
  return !face.outer.empty() && lies_in_plane(face.outer.front(), plane);
}

}  // namespace

class FaceCutter::Maker {
 public:
  Maker(std::span<const FacePolygon> first, std::span<const FacePolygon> second, SideMeetings meetings,
        CrampedMeetings cramped, LaidPlanes laid)
      : first_(first), second_(second), laid_(laid), meetings_(meetings), cramped_(cramped) {}

  std::span<const CarriedCut> carried_cuts() const { return carried_; }
  std::span<const BentEnd> bent_of_first() const { return bent_of_first_; }
  std::span<const BentEnd> bent_of_second() const { return bent_of_second_; }

  std::vector<SupersededCut> superseded_cuts() const {
    std::vector<SupersededCut> superseded;
    // A cut takes the place of a part where each lies beside the other all along; the faces that made the part may
    // also have made the same cut, where they cross at a hair's angle.
    const auto beside = [](const Segment& a, const Segment& b) {
      return point_segment_distance(a.a, b.a, b.b) <= kBesideSideReach &&
             point_segment_distance(a.b, b.a, b.b) <= kBesideSideReach;
    };
    for (const auto& [key, part, tested] : flush_parts_) {
      const auto found = cuts_beside_.find(key);
      if (found != cuts_beside_.end() && std::ranges::any_of(found->second, [&](const SupersededCut& cut) {
            const bool same_faces = cut.first_face == part.first_face && cut.second_face == part.second_face;
            return !same_faces && beside(cut.cut, tested) && beside(tested, cut.cut);
          })) {
        superseded.push_back(part);
      }
    }
    return superseded;
  }

  std::vector<Segment> cuts_between(std::size_t i, std::size_t k) {
    const FacePolygon& a = first_[i];
    const FacePolygon& b = second_[k];
    std::vector<Segment> cuts;
    if (const auto line = plane_meeting(a.plane, b.plane)) {
      crossing_cuts(i, k, *line, cuts);
      if (std::abs(dot(a.plane.normal, b.plane.normal)) >= kParallelNormalCosine) add_flush_sides(i, k, cuts, true);
    } else if (lies_on(b, a.plane) || lies_on(a, b.plane)) {
      add_flush_sides(i, k, cuts);
    }
    return cuts;
  }

 private:
  /// Where the face's boundary passes through the other face's plane. Along a side that lies in that plane, that
  /// tells nothing, and the line is clipped as it lies in the face's own plane. `laid` is the plane that the other
  /// face had when the snap last laid the face's solid onto it, where the snap kept one: a side lies in the other's
  /// plane only where the snap laid it on the other face, as `has_side_in` tells.
  std::vector<Stop> crossing_stops(const FacePolygon& face, const FacePolygon& other_face, const Plane* laid,
                                   const Ray& line) const {
    const Plane& other = other_face.plane;
    const auto through_other = [&](const Vec3& p, const Vec3& q) { return crossing_of(side_of(p, q), other); };
    if (!has_side_in(face, other_face, laid)) return stops_of(face, other, line, through_other, &other_face, laid);
    const auto upright = across(face, line);
    if (!upright) return {};
    return stops_of(face, *upright, line, [&](const Vec3& p, const Vec3& q) {
      const Side side = side_of(p, q);
      const bool passes_other = (other.signed_distance(side.from) < 0) != (other.signed_distance(side.to) < 0);
      return passes_other ? crossing_of(side, other) : crossing_of(side, *upright);
    });
  }

  void crossing_cuts(std::size_t index_a, std::size_t index_b, const Ray& line, std::vector<Segment>& cuts) {
    const FacePolygon& a = first_[index_a];
    const FacePolygon& b = second_[index_b];
    const std::vector<Stop> stops_a = crossing_stops(a, b, laid_plane(laid_.of_second, index_b), line);
    const std::vector<Stretch> in_a = stretches_within(a, line, stops_a);
    if (in_a.empty() && std::ranges::all_of(stops_a, [](const Stop& stop) { return stop.side.has_value(); })) return;
    const std::vector<Stop> stops_b = crossing_stops(b, a, laid_plane(laid_.of_first, index_a), line);
    const std::vector<Stretch> in_b = stretches_within(b, line, stops_b);
    const std::size_t made = cuts.size();
    const auto t_a = [&](std::size_t stop) { return stops_a[stop].t; };
    const auto t_b = [&](std::size_t stop) { return stops_b[stop].t; };
    for (auto i = in_a.begin(), k = in_b.begin(); i != in_a.end() && k != in_b.end();
         t_b(k->to) > t_a(i->to) ? ++i : ++k) {
      const double from = std::max(t_a(i->from), t_b(k->from));
      const double to = std::min(t_a(i->to), t_b(k->to));
      if (!(to - from > kMinEdgeLength)) continue;
      const bool start_by_a = t_a(i->from) >= t_b(k->from);
      const bool end_by_a = t_a(i->to) <= t_b(k->to);
      const Vec3 start = start_by_a ? end_point(stops_a[i->from], &stops_b[k->from], true, a.plane, b)
                                    : end_point(stops_b[k->from], &stops_a[i->from], false, b.plane, a);
      const Vec3 end = end_by_a ? end_point(stops_a[i->to], &stops_b[k->to], true, a.plane, b)
                                : end_point(stops_b[k->to], &stops_a[i->to], false, b.plane, a);
      const Stop& starting = start_by_a ? stops_a[i->from] : stops_b[k->from];
      const Stop& ending = end_by_a ? stops_a[i->to] : stops_b[k->to];
      const Plane* laid_a = laid_plane(laid_.of_first, index_a);
      const Plane* laid_b = laid_plane(laid_.of_second, index_b);
      cuts.push_back(
          {corner_on_crossing(starting, start, end, start_by_a ? a : b, start_by_a ? b : a,
                              start_by_a ? laid_b : laid_a),
           corner_on_crossing(ending, end, start, end_by_a ? a : b, end_by_a ? b : a, end_by_a ? laid_b : laid_a)});
    }
    note_cuts_beside_sides(index_a, index_b, made, cuts);
    carry_on_from_lone_corners({stops_a, in_a, a, true}, {stops_b, in_b, b, false}, index_b);
    carry_on_from_lone_corners({stops_b, in_b, b, false}, {stops_a, in_a, a, true}, index_a);
  }

  /// A face along the line: where its boundary passes, and the stretches of the line within it.
  struct Along {
    std::span<const Stop> stops;
    std::span<const Stretch> stretches;
    const FacePolygon& face;
    bool is_first;

    bool stretch_holds(double t) const {
      return std::ranges::any_of(stretches, [&](const Stretch& stretch) {
        return stops[stretch.from].t - kTolerance <= t && t <= stops[stretch.to].t + kTolerance;
      });
    }
  };

  /// A face whose boundary only touches the other face's plane at a corner has no stretch of the line. Yet the line
  /// can run on from that corner within the tolerance of the face, along a side of it, to where a side of the other
  /// face passes that side: the other face's surface passes the face there, and the other face is parted along that
  /// stretch. Such a cut is kept aside for the other face, `other_index` of its surface: it is wanted only where
  /// nothing else carries that face's cuts on from the corner.
  void carry_on_from_lone_corners(const Along& along, const Along& other, std::size_t other_index) {
    for (const Stop& corner : along.stops) {
      if (corner.side || along.stretch_holds(corner.t)) continue;
      for (const Stretch& stretch : other.stretches) {
        if (!(other.stops[stretch.from].t < corner.t && corner.t < other.stops[stretch.to].t)) continue;
        for (const std::size_t end : {stretch.from, stretch.to}) {
          const Stop& stop = other.stops[end];
          if (!stop.side || !(std::abs(stop.t - corner.t) > kTolerance) || !along.face.holds(stop.point) ||
              !along.face.holds((stop.point + corner.point) / 2)) {
            continue;
          }
          const auto far = side_crossing_at(stop, nullptr, other.is_first, other.face.plane, along.face);
          if (!far) continue;
          const Segment cut = end == stretch.to ? Segment{corner.point, *far} : Segment{*far, corner.point};
          carried_.push_back({other.is_first, other_index, corner.point, cut});
        }
      }
    }
  }

  /// The end of a cut that `ending` of one face ends, where the other face's boundary passes at `near`. Where the end
  /// is a side of the one passing a side of the other within the tolerance, the point is named for both sides: the
  /// faces around the two sides each come to it through another plane, and would put it a hair elsewhere. Whether
  /// two sides pass each other so is decided once for all faces around them, as `SideMeetings` says.
  Vec3 end_point(const Stop& ending, const Stop* near, bool ending_is_first, const Plane& own_plane,
                 const FacePolygon& other) {
    if (!ending.side) return ending.point;
    if (near && !near->side && std::abs(near->t - ending.t) <= kTolerance &&
        distance(near->point, ending.point) <= kTolerance) {
      return near->point;
    }
    return side_crossing_at(ending, near, ending_is_first, own_plane, other).value_or(ending.point);
  }

  /// Where a cut ends at `point` on a side of `own`, the corner of that side a little way along the cut, where that
  /// corner lies within the tolerance of both planes and, where the snap kept `other_laid`, the plane that `other` had
  /// when the snap last laid `own`'s solid onto it, the snap laid it on `other` (see `laid_on`). The snap laid such a
  /// corner on the other face and bent its own face to do so: where the two planes meet at a shallow angle, the line
  /// along which they meet passes the corner farther than the tolerance and meets the side elsewhere, and would part a
  /// sliver of each face between that line and the side, the two lying on each other. The faces meet at the corner, so
  /// the cut runs from it to its far end `far`. Faces turned by a hair from each other meet along their sides instead,
  /// and a corner beside the far end is that end's.
  static Vec3 corner_on_crossing(const Stop& ending, const Vec3& point, const Vec3& far, const FacePolygon& own,
                                 const FacePolygon& other, const Plane* other_laid) {
    if (!ending.side || std::abs(dot(own.plane.normal, other.plane.normal)) >= kParallelNormalCosine) return point;
    const Vec3 along = far - point;
    for (const Vec3& corner : {ending.side->from, ending.side->to}) {
      const double ahead = dot(corner - point, along);
      const double off = point_segment_distance(corner, point, far);
      if (ahead > 0 && ahead < length_squared(along) && distance(corner, far) > kLooseTolerance && off > kTolerance &&
          off <= kShallowCrossing * distance(corner, point) &&
          std::abs(own.plane.signed_distance(corner)) <= kTolerance && other.holds(corner) &&
          (!other_laid || laid_on(corner, other, *other_laid))) {
        return corner;
      }
    }
    return point;
  }

  /// The point where the side that `ending` lies on passes a side of `other` within the tolerance, if it does.
  std::optional<Vec3> side_crossing_at(const Stop& ending, const Stop* near, bool ending_is_first,
                                       const Plane& own_plane, const FacePolygon& other) {
    const auto key = [&](const Side& passed) {
      return ending_is_first ? pair_key(*ending.side, passed) : pair_key(passed, *ending.side);
    };
    // Two sides meet only where they pass within the tolerance of each other, so a side of `other` whose box stays
    // farther than the loose tolerance from the ending's side cannot meet it, and asking about it decides nothing.
    const Aabb reach = aabb_of(ending.side->from, ending.side->to).grown(kLooseTolerance);
    std::vector<Side> sides;
    for_each_side(other, [&](const Vec3& p, const Vec3& q) {
      if (reach.overlaps(aabb_of(p, q))) sides.push_back(side_of(p, q));
    });
    if (meetings_ == SideMeetings::ByPair) return nearest_meeting(ending, sides, ending_is_first);
    // A crossing decided for a side of `other` by a face around it is this end's only where this end lies at that
    // side, or where the ending's side runs along the face and so passes through its plane nowhere in particular.
    // A side that runs along the face yet passes through its plane, from beyond the tolerance on one hand to beyond
    // it on the other, can meet several sides of `other` along the stretch where it lies within the tolerance: the
    // nearest of the crossings decided for it is this end's, whatever order the face lists its sides in.
    const auto along = vec3_normalize_checked(ending.side->to - ending.side->from);
    const bool runs_along_face = !along || std::abs(dot(*along, other.plane.normal)) < kRunningAlongSine;
    const bool passes_along =
        runs_along_face && leaves_plane_along(ending.side->from, ending.side->to, other.plane) == OffPlane::Through;
    if (passes_along) {
      std::optional<Vec3> nearest;
      for (const Side& passed : sides) {
        const auto known = crossings_.find(key(passed));
        if (known != crossings_.end() && known->second &&
            (!nearest || distance(*known->second, ending.point) < distance(*nearest, ending.point))) {
          nearest = known->second;
        }
      }
      if (nearest) return nearest;
    }
    for (const Side& passed : sides) {
      const auto known = crossings_.find(key(passed));
      if (known != crossings_.end() && known->second &&
          ((runs_along_face && !passes_along) ||
           point_segment_distance(ending.point, passed.from, passed.to) <= kDecidedReach)) {
        return *known->second;
      }
    }
    const auto passes = [&](const Side& passed) {
      const bool by_near = near && near->side && near->side->key() == passed.key() &&
                           std::abs(near->t - ending.t) <= kTolerance &&
                           distance(near->point, ending.point) <= kTolerance;
      const double reach = point_segment_distance(ending.point, passed.from, passed.to);
      if (by_near || reach <= kTolerance) return true;
      // The faces around the passed side come to the two sides where it passes this face's own plane, and must find
      // the same as this face, or the two surfaces would meet in two points a hair apart. So the sides also meet where
      // that point lies within the tolerance of this side, and this end within `kMeetingReach` of the other.
      const double from = own_plane.signed_distance(passed.from);
      const double to = own_plane.signed_distance(passed.to);
      return reach <= kMeetingReach && (from < 0) != (to < 0) &&
             point_segment_distance(crossing_of(passed, own_plane), ending.side->from, ending.side->to) <= kTolerance;
    };
    // Such a side meets here only the sides of `other` that pass near this end: one farther off is left undecided
    // for the faces that end at it, as the side may meet it where it passes there within the tolerance.
    for (const Side& passed : sides) {
      if (passes_along && !(point_segment_distance(ending.point, passed.from, passed.to) <= kMeetingReach)) continue;
      const auto [known, is_new] = crossings_.try_emplace(key(passed));
      if (!is_new || !passes(passed)) continue;
      known->second = ending_is_first ? sides_crossing(*ending.side, passed) : sides_crossing(passed, *ending.side);
      return *known->second;
    }
    return std::nullopt;
  }

  /// Where a side of one surface passes through the planes of the two faces along a sharp side of the other, just
  /// beyond the tolerance of that side, at points within the tolerance of each other. The faces around the two sides
  /// would end their cuts in those two points, and part the faces along the first side into a wedge too thin to be a
  /// face; so the two sides meet once, where the first passes more steeply through one of the two planes, and only the
  /// face of the other plane leaves it there, by a hair. None where the sides pass within the tolerance of each other,
  /// as `sides_crossing` has them meet then. Where the first face that asks decides, the faces around such sides end
  /// their cuts a hair apart, and the rebuild joins the two ends and cuts off the corner that this bends, which leaves
  /// the volumes nearer than a face parted around the point; the sides meet so only where every two near sides meet.
  std::optional<Vec3> wedge_crossing(bool ending_is_first, const Side& ending, const Side& passed) {
    const Side& of_first = ending_is_first ? ending : passed;
    const Side& of_second = ending_is_first ? passed : ending;
    const auto closest = segment_segment_closest(of_first.from, of_first.to, of_second.from, of_second.to);
    if (!(closest.distance > kTolerance && closest.distance <= kLooseTolerance)) return std::nullopt;
    const SideWithFaces first{first_, of_first, faces_along(first_sides_, first_, of_first)};
    const SideWithFaces second{second_, of_second, faces_along(second_sides_, second_, of_second)};
    for (const auto& [through, sharp] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
      if (const auto point = steeper_crossing(through->side, *sharp)) {
        note_bent_at_crossing(first, second, *point);
        return point;
      }
    }
    return std::nullopt;
  }

  /// Where the side passes through the planes of the two faces along `sharp` within the tolerance of each other, the
  /// crossing with the plane that it passes more steeply, which moves least with the side.
  static std::optional<Vec3> steeper_crossing(const Side& side, const SideWithFaces& sharp) {
    if (sharp.faces.size() != 2) return std::nullopt;
    const auto along = vec3_normalize_checked(side.to - side.from);
    if (!along) return std::nullopt;
    std::array<Vec3, 2> crossings;
    std::array<double, 2> steepness{};
    for (std::size_t i = 0; i < 2; ++i) {
      const FacePolygon& face = sharp.surface[sharp.faces[i]];
      const double from = face.plane.signed_distance(side.from);
      const double to = face.plane.signed_distance(side.to);
      if (!(std::abs(from) > kTolerance && std::abs(to) > kTolerance && (from < 0) != (to < 0))) return std::nullopt;
      crossings[i] = crossing_of(side, face.plane);
      steepness[i] = std::abs(dot(*along, face.plane.normal));
      if (!face.holds(crossings[i])) return std::nullopt;
    }
    if (!(distance(crossings[0], crossings[1]) <= kTolerance)) return std::nullopt;
    return crossings[steepness[1] > steepness[0] ? 1 : 0];
  }

  /// Of the points where the ending's side meets one of `sides`, the nearest to the end, as `sides_crossing` or
  /// `wedge_crossing` has it. Each two sides are asked once, whichever face asks.
  std::optional<Vec3> nearest_meeting(const Stop& ending, std::span<const Side> sides, bool ending_is_first) {
    std::optional<Vec3> nearest;
    double least = kInfinity;
    for (const Side& passed : sides) {
      const Side& of_first = ending_is_first ? *ending.side : passed;
      const Side& of_second = ending_is_first ? passed : *ending.side;
      const auto [known, is_new] = crossings_.try_emplace(pair_key(of_first, of_second));
      if (is_new) {
        if (segment_segment_closest(of_first.from, of_first.to, of_second.from, of_second.to).distance <= kTolerance) {
          known->second = sides_crossing(of_first, of_second);
        } else {
          known->second = wedge_crossing(ending_is_first, *ending.side, passed);
        }
      }
      if (known->second && distance(*known->second, ending.point) < least) {
        least = distance(*known->second, ending.point);
        nearest = known->second;
      }
    }
    return nearest;
  }

  /// The sides of each face that lie within the other, for faces that lie on each other.
  void add_flush_sides(std::size_t i, std::size_t k, std::vector<Segment>& cuts, bool turned = false) {
    add_sides_within(second_[k], first_[i], i, k, false, cuts, turned);
    add_sides_within(first_[i], second_[k], i, k, true, cuts, turned);
  }

  /// The parts of the outlined face's sides that lie within the face, `face_index` of the other surface, which lies on
  /// it. Whether a side lies on the face is decided once for all faces along the side, as `parts_on` says.
  void add_sides_within(const FacePolygon& outlined, const FacePolygon& face, std::size_t first_index,
                        std::size_t second_index, bool outlined_is_first, std::vector<Segment>& cuts,
                        bool turned = false) {
    const std::size_t face_index = outlined_is_first ? second_index : first_index;
    const Aabb reach = aabb_of(face.outer).grown(kLooseTolerance);
    const auto near = [&](const Vec3& point) { return std::abs(face.plane.signed_distance(point)) <= kTolerance; };
    for_each_loop(outlined, [&](const std::vector<Vec3>& loop) {
      const std::size_t n = loop.size();
      for (std::size_t i = 0; i < n; ++i) {
        const Vec3& p = loop[i];
        const Vec3& q = loop[(i + 1) % n];
        if (!reach.overlaps(aabb_of(p, q))) continue;
        // Of two faces turned by a hair, which lie within the tolerance of each other only near the line where they
        // cross, a side that passes through the face's plane there can lie off it at its middle, and would not part
        // the face. Where one end of it lies on the face and the side beyond that end lies on it too, the two close a
        // corner piece of the outlined face that the face must have as well: the side parts it from where it passes
        // through the plane to that end.
        const double at_p = face.plane.signed_distance(p);
        const double at_q = face.plane.signed_distance(q);
        const bool corner_closes = near(p) ? near(loop[(i + n - 1) % n]) : near(loop[(i + 2) % n]);
        const double length = distance(p, q);
        if (turned && (at_p < 0) != (at_q < 0) && near(p) != near(q) && corner_closes && !face.holds(lerp(p, q, 0.5))) {
          const double through = at_p / (at_p - at_q) * length;
          const LineInterval tested = near(p) ? LineInterval{0, through} : LineInterval{through, length};
          side_parts_within(p, q, outlined_is_first, face, tested, cuts);
          continue;
        }
        const Side own = side_of(p, q);
        const std::size_t made = cuts.size();
        const std::vector<Segment>& parts = parts_on(own, outlined_is_first, face_index);
        if (own.from == p) {
          cuts.insert(cuts.end(), parts.begin(), parts.end());
        } else {
          for (auto part = parts.rbegin(); part != parts.rend(); ++part) cuts.push_back({part->b, part->a});
        }
        const SideOnFaceKey key = on_face_key(own, outlined_is_first, face_index);
        const OffPlane off_plane = leaves_plane_along(p, q, face.plane);
        if (off_plane == OffPlane::Through) {
          // From where the side passes through the plane it leaves the plane both ways, as a side below leaves it from
          // one end: the part on either side of that point can give way on its own, and the other part stays.
          const Vec3 passing = crossing_of(own, face.plane);
          for (auto part = cuts.begin() + static_cast<std::ptrdiff_t>(made); part != cuts.end(); ++part) {
            if (!(distance(part->a, passing) > kTolerance && distance(part->b, passing) > kTolerance &&
                  point_segment_distance(passing, part->a, part->b) <= kMinEdgeLength)) {
              continue;
            }
            const Segment before{part->a, passing};
            const Segment after{passing, part->b};
            flush_parts_.push_back({key, {first_index, second_index, *part, after}, before});
            flush_parts_.push_back({key, {first_index, second_index, *part, before}, after});
          }
          continue;
        }
        if (off_plane != OffPlane::FromAnEnd) continue;
        // A part that ends on the face's boundary ends where the face's own side passes, which its neighbours take
        // too; only one that runs to the side's end off the plane can give way to a cut beside it.
        const Vec3& off = near(p) ? q : p;
        for (auto part = cuts.begin() + static_cast<std::ptrdiff_t>(made); part != cuts.end(); ++part) {
          if (part->a != off && part->b != off) continue;
          flush_parts_.push_back({key, {first_index, second_index, *part}, *part});
        }
      }
    });
  }

  /// The parts of the side from `p` to `q` that lie within the face, which lies on it, from `p` on. Each stretch of
  /// the side's line is told in or out where it runs along the side within `tested`: beyond the side's ends the line
  /// of a face turned by a hair leaves the other's plane, and a side lying on the face would be lost, or one lying off
  /// it taken, by a test made there.
  void side_parts_within(const Vec3& p, const Vec3& q, bool side_is_first, const FacePolygon& face,
                         const LineInterval& tested, std::vector<Segment>& cuts, double plane_reach = kTolerance) {
    const auto line = ray_new(p, q - p);
    const auto upright = line ? across(face, *line) : std::nullopt;
    if (!upright) return;
    const Side own = side_of(p, q);
    const std::vector<Stop> stops = stops_of(face, *upright, *line, [&](const Vec3& from, const Vec3& to) {
      const Side side = side_of(from, to);
      const Vec3 point = side_is_first ? sides_crossing(own, side) : sides_crossing(side, own);
      return is_finite(point) ? point : crossing_of(side, *upright);
    });
    const double length = distance(p, q);
    for (const Stretch& inside : stretches_within(face, *line, stops, tested, plane_reach)) {
      const double from = std::max(stops[inside.from].t, tested.t0);
      const double to = std::min(stops[inside.to].t, tested.t1);
      if (!(to - from > kTolerance)) continue;
      const auto point_at = [&](std::size_t stop, double t) {
        return stops[stop].t == t ? stops[stop].point : line->at(t);
      };
      const Vec3 start = from <= kTolerance ? p : point_at(inside.from, from);
      const Vec3 end = length - to <= kTolerance ? q : point_at(inside.to, to);
      cuts.push_back({start, end});
    }
  }

  /// A side of one surface and a face of the other: the side's ends, then the face's index, doubled, with one added
  /// for a side of the first surface.
  using SideOnFaceKey = std::array<double, 7>;

  static SideOnFaceKey on_face_key(const Side& side, bool side_is_first, std::size_t face_index) {
    const SideKey ends = side.key();
    return {ends[0],
            ends[1],
            ends[2],
            ends[3],
            ends[4],
            ends[5],
            static_cast<double>(2 * face_index + (side_is_first ? 1 : 0))};
  }

  /// The parts of the side, of the first surface or of the second, that lie on the face `face_index` of the other,
  /// from the side's first end on. The first face that asks decides for every face along the side and for the face
  /// it lies on: where a side starts on the face and leaves the tolerance of its plane before its end, tests made
  /// from each face could tell it differently. Where a face along the side lies on the face, turned alike, the side
  /// lies on it wherever the two lie within `kFlushFaceReach` of each other: the pieces of the two faces follow each
  /// other there, and both must be parted along the side, or one piece would reach past the other's end; unless
  /// another face along the side passes through the face's plane, whose cut beside the side parts the face instead.
  /// Elsewhere the side lies on the face where it lies within the tolerance of it, as far as `end_where_leaving_inside`
  /// lets it.
  const std::vector<Segment>& parts_on(const Side& side, bool side_is_first, std::size_t face_index) {
    const auto [known, is_new] = on_faces_.try_emplace(on_face_key(side, side_is_first, face_index));
    if (is_new) {
      const FacePolygon& face = side_is_first ? second_[face_index] : first_[face_index];
      auto parts = parts_along_flush_face(side, side_is_first, face);
      if (!parts) {
        parts.emplace();
        side_parts_within(side.from, side.to, side_is_first, face, {0, distance(side.from, side.to)}, *parts);
        end_where_leaving_inside(side, side_is_first, face, *parts);
      }
      known->second = *std::move(parts);
    }
    return known->second;
  }

  /// Where the side's `parts` on the face, told by their middles, run across it from boundary to boundary, while the
  /// side leaves the tolerance of the face's plane at one end or at both and does so inside the face, the parts end
  /// where it leaves that tolerance. Run on to the boundary a hair off the plane, they would part the face beside the
  /// line where a face along the side crosses the plane, which parts the face there too, and the strip between the two
  /// would be kept by neither solid's faces around it.
  void end_where_leaving_inside(const Side& side, bool side_is_first, const FacePolygon& face,
                                std::vector<Segment>& parts) {
    const auto on_plane = [&](const Vec3& point) { return std::abs(face.plane.signed_distance(point)) <= kTolerance; };
    if (parts.empty() || (on_plane(side.from) && on_plane(side.to))) return;
    const auto on_boundary = [&](const Vec3& point) {
      return face.locate(point, kTolerance) == PointInPolygon::OnBoundary;
    };
    if (!std::ranges::all_of(parts, [&](const Segment& part) { return on_boundary(part.a) && on_boundary(part.b); })) {
      return;
    }
    const auto near = stretch_near_plane(side, face.plane, kTolerance);
    if (!near) return;
    std::vector<Segment> near_parts;
    side_parts_within(side.from, side.to, side_is_first, face, *near, near_parts);
    const auto inside = [&](const Vec3& point) { return face.locate(point, kTolerance) == PointInPolygon::Inside; };
    if (std::ranges::any_of(near_parts, [&](const Segment& part) { return inside(part.a) || inside(part.b); })) {
      parts = std::move(near_parts);
    }
  }

  /// The parts of the side on the face where a face along the side lies on the face, turned alike, and the side starts
  /// within the tolerance of the face's plane; none where that is not so, or where a part would not run across the
  /// face from its boundary or the side's end on it to its boundary.
  std::optional<std::vector<Segment>> parts_along_flush_face(const Side& side, bool side_is_first,
                                                             const FacePolygon& face) {
    const auto on_plane = [&](const Vec3& point) { return std::abs(face.plane.signed_distance(point)) <= kTolerance; };
    if (!on_plane(side.from) && !on_plane(side.to)) return std::nullopt;
    const std::span<const FacePolygon> surface = side_is_first ? first_ : second_;
    const auto parallel = [&](std::uint32_t f) {
      return std::abs(dot(surface[f].plane.normal, face.plane.normal)) >= kParallelNormalCosine;
    };
    // A face along the side that passes through the plane meets the face a hair beside the side, and that cut parts it
    // there.
    const auto crosses = [&](std::uint32_t f) {
      bool below = false;
      bool above = false;
      for_each_point(surface[f], [&](const Vec3& point) {
        const double off = face.plane.signed_distance(point);
        below = below || off < -kTolerance;
        above = above || off > kTolerance;
      });
      return below && above;
    };
    const std::span<const std::uint32_t> along =
        faces_along(side_is_first ? first_sides_ : second_sides_, surface, side);
    if (std::ranges::none_of(along, parallel) ||
        std::ranges::any_of(along, [&](std::uint32_t f) { return !parallel(f) && crosses(f); })) {
      return std::nullopt;
    }
    const auto near = stretch_near_plane(side, face.plane, kFlushFaceReach);
    if (!near) return std::nullopt;
    std::vector<Segment> parts;
    side_parts_within(side.from, side.to, side_is_first, face, *near, parts, kFlushFaceReach);
    // A part that ended off the plane inside the face would end loose, where the faces around do not come, and one
    // that ran along the face's boundary would cut a sliver off the face.
    const auto ends_well = [&](const Vec3& end) {
      return end == side.from || end == side.to ? on_plane(end)
                                                : face.locate(end, kTolerance) == PointInPolygon::OnBoundary;
    };
    const auto runs_well = [&](const Segment& part) {
      return ends_well(part.a) && ends_well(part.b) &&
             face.locate(lerp(part.a, part.b, 0.5), kFlushFaceReach) == PointInPolygon::Inside;
    };
    if (!std::ranges::all_of(parts, runs_well)) return std::nullopt;
    return parts;
  }

  /// The stretch of the side, by distance from its first end, that lies within `reach` of the plane.
  static std::optional<LineInterval> stretch_near_plane(const Side& side, const Plane& plane, double reach) {
    const double length = distance(side.from, side.to);
    const double at_from = plane.signed_distance(side.from);
    const double rate = (plane.signed_distance(side.to) - at_from) / length;
    if (!std::isfinite(rate) || rate == 0) {
      return std::abs(at_from) <= reach ? std::optional{LineInterval{0, length}} : std::nullopt;
    }
    const double low = (-reach - at_from) / rate;
    const double high = (reach - at_from) / rate;
    const double t0 = std::max(0.0, std::min(low, high));
    const double t1 = std::min(length, std::max(low, high));
    return t1 - t0 > kTolerance ? std::optional{LineInterval{t0, t1}} : std::nullopt;
  }

  /// How a side that runs along a plane leaves it, where it does.
  enum class OffPlane {
    Not,
    /// From one end within the tolerance of the plane to the other beyond it: the line where the plane meets a face
    /// along the side then runs beside the side a hair away.
    FromAnEnd,
    /// Through it, between two ends beyond the tolerance of it: so each way from where it passes.
    Through,
  };

  static OffPlane leaves_plane_along(const Vec3& p, const Vec3& q, const Plane& plane) {
    const double at_p = plane.signed_distance(p);
    const double at_q = plane.signed_distance(q);
    const bool p_on = std::abs(at_p) <= kTolerance;
    const bool q_on = std::abs(at_q) <= kTolerance;
    OffPlane off = OffPlane::Not;
    if (p_on != q_on) {
      off = OffPlane::FromAnEnd;
    } else if (std::abs(at_p) > kTolerance && std::abs(at_q) > kTolerance && (at_p < 0) != (at_q < 0)) {
      off = OffPlane::Through;
    }
    if (off == OffPlane::Not) return off;
    const auto along = vec3_normalize_checked(q - p);
    return along && std::abs(dot(*along, plane.normal)) < kRunningAlongSine ? off : OffPlane::Not;
  }

  /// Notes the cuts of the two faces, from `made` on, that run beside a side of either face which leaves the other's
  /// plane along it, or passes through it along it, and lies on the other face. Such a cut and the part of the side on
  /// the other face would part that face along two lines a hair apart, and every face along the side takes the cut,
  /// where the planes meet, alone.
  void note_cuts_beside_sides(std::size_t index_a, std::size_t index_b, std::size_t made,
                              std::span<const Segment> cuts) {
    if (cuts.size() == made) return;
    for (const bool of_first : {true, false}) {
      const FacePolygon& own = of_first ? first_[index_a] : second_[index_b];
      const FacePolygon& other = of_first ? second_[index_b] : first_[index_a];
      const std::size_t other_index = of_first ? index_b : index_a;
      for_each_side(own, [&](const Vec3& p, const Vec3& q) {
        if (leaves_plane_along(p, q, other.plane) == OffPlane::Not) return;
        const Side side = side_of(p, q);
        const auto beside = [&](const Segment& cut) {
          return distance(cut.a, cut.b) > kTolerance &&
                 point_segment_distance(cut.a, side.from, side.to) <= kBesideSideReach &&
                 point_segment_distance(cut.b, side.from, side.to) <= kBesideSideReach;
        };
        if (std::none_of(cuts.begin() + made, cuts.end(), beside)) return;
        if (parts_on(side, of_first, other_index).empty()) return;
        std::vector<SupersededCut>& noted = cuts_beside_[on_face_key(side, of_first, other_index)];
        for (auto cut = cuts.begin() + made; cut != cuts.end(); ++cut) {
          if (beside(*cut)) noted.push_back({index_a, index_b, *cut});
        }
      });
    }
  }

  /// The faces of a surface along each of its sides, found when two sides are first seen to cross.
  using FacesAlong = std::unordered_map<SideKey, std::vector<std::uint32_t>, CoordinatesHash>;

  static std::span<const std::uint32_t> faces_along(std::optional<FacesAlong>& sides,
                                                    std::span<const FacePolygon> surface, const Side& side) {
    if (!sides) {
      sides.emplace();
      for (std::uint32_t f = 0; f < surface.size(); ++f) {
        for_each_side(surface[f], [&](const Vec3& p, const Vec3& q) { (*sides)[side_of(p, q).key()].push_back(f); });
      }
    }
    const auto found = sides->find(side.key());
    return found == sides->end() ? std::span<const std::uint32_t>{} : found->second;
  }

  /// Where a side of the first solid and a side of the second cross: where they pass within the tolerance, in as
  /// many of the planes of the faces along them as can be, and the faces whose planes it leaves are parted around it;
  /// elsewhere halfway between the points where each passes nearest the other.
  Vec3 sides_crossing(const Side& of_first, const Side& of_second) {
    const auto closest = segment_segment_closest(of_first.from, of_first.to, of_second.from, of_second.to);
    const Vec3 halfway = (closest.on_first + closest.on_second) / 2;
    if (!(closest.distance <= kTolerance)) return halfway;
    const SideWithFaces first{first_, of_first, faces_along(first_sides_, first_, of_first)};
    const SideWithFaces second{second_, of_second, faces_along(second_sides_, second_, of_second)};
    const Vec3 crossing = crossing_in_most_planes(first, second, closest, meetings_, cramped_);
    note_bent_at_crossing(first, second, crossing);
    return crossing;
  }

  /// Notes the faces along either side whose planes the point where the two sides cross leaves, with the faces along
  /// the other side whose planes hold it.
  void note_bent_at_crossing(const SideWithFaces& first, const SideWithFaces& second, const Vec3& point) {
    const auto holding = [&](const SideWithFaces& along) {
      std::vector<std::uint32_t> faces;
      for (const std::uint32_t f : along.faces) {
        if (std::abs(along.surface[f].plane.signed_distance(point)) <= kMostFaceBend) faces.push_back(f);
      }
      return faces;
    };
    for (const auto& [along, crossed, bent] :
         {std::tuple{&first, &second, &bent_of_first_}, std::tuple{&second, &first, &bent_of_second_}}) {
      for (const std::uint32_t f : along->faces) {
        if (std::abs(along->surface[f].plane.signed_distance(point)) > kMostFaceBend) {
          bent->push_back({f, point, holding(*crossed)});
        }
      }
    }
  }

  static const Plane* laid_plane(std::span<const Plane> planes, std::size_t face) {
    return face < planes.size() ? &planes[face] : nullptr;
  }

  std::span<const FacePolygon> first_;
  std::span<const FacePolygon> second_;
  LaidPlanes laid_;
  SideMeetings meetings_;
  CrampedMeetings cramped_;
  std::optional<FacesAlong> first_sides_;
  std::optional<FacesAlong> second_sides_;
  std::vector<BentEnd> bent_of_first_;
  std::vector<BentEnd> bent_of_second_;
  /// Whether two sides, one of each surface, cross where the faces around them meet, decided once for all those faces.
  std::unordered_map<SidePairKey, std::optional<Vec3>, CoordinatesHash> crossings_;
  /// Where a side of one surface lies on a face of the other, decided once for all faces along the side.
  std::unordered_map<SideOnFaceKey, std::vector<Segment>, CoordinatesHash> on_faces_;
  /// The cuts where two planes meet that run beside a side lying on a face of the other surface, by side and face.
  std::unordered_map<SideOnFaceKey, std::vector<SupersededCut>, CoordinatesHash> cuts_beside_;
  /// A part of a side that leaves the plane of the face it lies on along it and runs to its end off it, as the faces
  /// lying on each other took it, by side and face, with the stretch of it that a cut must run beside to replace it.
  struct FlushPart {
    SideOnFaceKey key;
    SupersededCut part;
    Segment tested;
  };
  std::vector<FlushPart> flush_parts_;
  std::vector<CarriedCut> carried_;
};

FaceCutter::FaceCutter(std::span<const FacePolygon> first, std::span<const FacePolygon> second, SideMeetings meetings,
                       CrampedMeetings cramped, LaidPlanes laid)
    : maker_(std::make_unique<Maker>(first, second, meetings, cramped, laid)) {}

FaceCutter::~FaceCutter() = default;

std::vector<Segment> FaceCutter::cuts_between(std::size_t first_face, std::size_t second_face) {
  return maker_->cuts_between(first_face, second_face);
}

std::span<const CarriedCut> FaceCutter::carried_cuts() const { return maker_->carried_cuts(); }
std::span<const BentEnd> FaceCutter::bent_of_first() const { return maker_->bent_of_first(); }
std::span<const BentEnd> FaceCutter::bent_of_second() const { return maker_->bent_of_second(); }
std::vector<SupersededCut> FaceCutter::superseded_cuts() const { return maker_->superseded_cuts(); }

}  // namespace qm
