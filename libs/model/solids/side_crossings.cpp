#include "model/solids/side_crossings.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <utility>

#include "model/topology/coplanar.h"

namespace qm {
namespace {

/// How many planes of the faces along the two sides the point leaves, and how far it leaves the farthest.
std::pair<int, double> planes_left(const Vec3& point, const SideWithFaces& a, const SideWithFaces& b) {
  std::pair<int, double> left{0, 0.0};
  for (const SideWithFaces* along : {&a, &b}) {
    for (const std::uint32_t f : along->faces) {
      const double off = std::abs(along->surface[f].plane.signed_distance(point));
      left.first += off > kMostFaceBend;
      left.second = std::max(left.second, off);
    }
  }
  return left;
}

/// Whether the side runs along a face along the other side, within the tolerance of it for a long stretch, and so
/// meets it nowhere in particular.
bool runs_along(const Side& side, const SideWithFaces& other) {
  const auto along = vec3_normalize_checked(side.to - side.from);
  return !along || std::ranges::any_of(other.faces, [&](std::uint32_t f) {
    return std::abs(dot(other.surface[f].plane.normal, *along)) < kRunningAlongSine;
  });
}

/// Where the line of the side passes through the plane.
std::optional<Vec3> line_through(const Side& side, const Plane& plane) {
  const Vec3 along = side.to - side.from;
  const double rate = dot(plane.normal, along);
  if (!(std::abs(rate) > 1e-12)) return std::nullopt;
  const Vec3 hit = side.from - along * (plane.signed_distance(side.from) / rate);
  return is_finite(hit) ? std::optional{hit} : std::nullopt;
}

/// Whether the ends of a side bound the room to part a face along it around a point on it.
enum class SideEnds {
  BoundRoom,
  /// The parting may run on to a corner too near to part the side short of it.
  BoundNothing,
};

/// How far the ways run from `point` in the face `f` along `own`, which the point leaves, for the face to be parted
/// around it: both ways along the side, and along each cut with a face along `other` that starts or ends at the point.
/// A cut shorter than the tolerance counts too where it is longer than an edge may be: the face is parted along it, and
/// the room around the point is no more than its length.
double parting_room(const Vec3& point, const SideWithFaces& own, std::uint32_t f, const SideWithFaces& other,
                    SideEnds ends) {
  const FacePolygon& face = own.surface[f];
  double room =
      ends == SideEnds::BoundRoom ? std::min(distance(point, own.side.from), distance(point, own.side.to)) : kInfinity;
  for (const std::uint32_t g : other.faces) {
    const auto line = plane_meeting(face.plane, other.surface[g].plane);
    if (!line) continue;
    const double at = position_along(*line, point);
    const std::vector<LineInterval> in_face = clip_line_to_face(face, *line);
    const std::vector<LineInterval> in_other = clip_line_to_face(other.surface[g], *line);
    for (const LineInterval& i : in_face) {
      for (const LineInterval& k : in_other) {
        const double from = std::max(i.t0, k.t0);
        const double to = std::min(i.t1, k.t1);
        if (!(to - from > kMinEdgeLength && std::min(std::abs(from - at), std::abs(to - at)) <= kLooseTolerance))
          continue;
        room = std::min(room, to - from);
      }
    }
  }
  return room;
}

/// The least room that a face along the two sides whose plane the point leaves has to be parted around it: none where
/// it leaves one by more than the tolerance, which no parting mends.
double least_parting_room(const Vec3& point, const SideWithFaces& a, const SideWithFaces& b,
                          SideEnds ends = SideEnds::BoundRoom) {
  double least = kInfinity;
  for (const auto& [along, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    for (const std::uint32_t f : along->faces) {
      const double off = std::abs(along->surface[f].plane.signed_distance(point));
      if (!(off <= kTolerance)) return 0;
      if (off > kMostFaceBend) least = std::min(least, parting_room(point, *along, f, *other, ends));
    }
  }
  return least;
}

/// Whether the side stays off the face's plane on one hand of it, beyond the most a face may bend, all over the
/// stretch of it that lies over the face, from `foot` the way `toward`. The cut of the face with a face along the side
/// then runs beside the side all that way, a hair off the plane at both its ends, and that face is parted along a line
/// beside the side instead.
bool stays_off_plane_over(const FacePolygon& face, const Side& side, const Vec3& foot, const Vec3& toward) {
  const Vec3 along = side.to - side.from;
  const auto direction = vec3_normalize_checked(toward - face.plane.normal * dot(face.plane.normal, toward));
  const double rate = direction ? dot(along, *direction) : 0;
  if (!(std::abs(rate) > 1e-12)) return false;
  const Ray line{foot - face.plane.normal * face.plane.signed_distance(foot), *direction};
  const double to_end = std::max(dot(side.to - foot, *direction), dot(side.from - foot, *direction));
  for (const LineInterval& over : clip_line_to_face(face, line)) {
    if (!(over.t0 <= kTolerance && over.t1 >= -kTolerance)) continue;
    const double far = std::min(over.t1, to_end);
    const double near = std::max(over.t0, std::min(0.0, far));
    const double at_near = face.plane.signed_distance(foot + along * (near / rate));
    const double at_far = face.plane.signed_distance(foot + along * (far / rate));
    return (at_near < 0) == (at_far < 0) && std::abs(at_near) > kMostFaceBend && std::abs(at_far) > kMostFaceBend;
  }
  return false;
}

/// Whether the two faces along the side meet at an angle so sharp that the lines where they cross a plane that the side
/// runs along can lie within the tolerance of each other.
bool is_sharp(const SideWithFaces& side) {
  return side.faces.size() == 2 &&
         -dot(side.surface[side.faces[0]].plane.normal, side.surface[side.faces[1]].plane.normal) > kSharpSideCosine;
}

/// Whether the point leaves the plane of a face along a side that runs along a face of the other solid, where the
/// face's parting along the side would lie on that other face: a parting point there is neither in nor out of the other
/// solid, so the face cannot be parted around the point and stays bent, whatever room its side and cuts leave. Along a
/// side that is not sharp the other face can be parted instead, as the cuts of the faces along the side part on it;
/// along a sharp one they may run within the tolerance of each other, and only where the parting point would lie a
/// hair from the line where the two planes meet, which the cut of the two along that line would take it into, does
/// another point count as better. Not where the side stays off the other face's plane over the whole stretch of it
/// ahead, which parts the face beside the side.
bool parted_only_onto_running_face(const Vec3& point, const SideWithFaces& a, const SideWithFaces& b) {
  for (const auto& [along, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
    const auto direction = vec3_normalize_checked(along->side.to - along->side.from);
    if (!direction) continue;
    const bool sharp = is_sharp(*along);
    const Vec3 foot = closest_point_on_segment(point, along->side.from, along->side.to).point;
    for (const std::uint32_t f : along->faces) {
      const FacePolygon& face = along->surface[f];
      if (!(std::abs(face.plane.signed_distance(point)) > kMostFaceBend)) continue;
      for (const std::uint32_t g : other->faces) {
        const FacePolygon& running = other->surface[g];
        if (!(std::abs(dot(running.plane.normal, *direction)) < kRunningAlongSine)) continue;
        const auto line = plane_meeting(face.plane, running.plane);
        if (!line) continue;
        for (const double way : {-kPartingReach, kPartingReach}) {
          const Vec3 parting = foot + *direction * way;
          if (point_segment_distance(parting, along->side.from, along->side.to) <= kTolerance &&
              std::abs(running.plane.signed_distance(parting)) <= kTolerance &&
              running.locate(parting, kTolerance) != PointInPolygon::Outside &&
              (!sharp || distance(parting, line->at(position_along(*line, parting))) <= kTolerance / 2) &&
              !stays_off_plane_over(running, along->side, foot, *direction * way)) {
            return true;
          }
        }
      }
    }
  }
  return false;
}

}  // namespace

bool laid_on(const Vec3& point, const FacePolygon& face, const Plane& laid) {
  if (std::abs(laid.signed_distance(point)) <= kTolerance) return true;
  bool on_side = false;
  for_each_side(face, [&](const Vec3& from, const Vec3& to) {
    on_side = on_side || point_segment_distance(point, from, to) <= kMostFaceBend;
  });
  return on_side;
}

Vec3 crossing_in_most_planes(const SideWithFaces& first, const SideWithFaces& second, const SegmentApproach& closest,
                             SideMeetings meetings, CrampedMeetings cramped) {
  const Vec3 halfway = (closest.on_first + closest.on_second) / 2;
  const auto near_an_end = [&](const Vec3& point) {
    return std::ranges::any_of(std::array{first.side.from, first.side.to, second.side.from, second.side.to},
                               [&](const Vec3& end) { return distance(point, end) <= kLooseTolerance; });
  };
  // Within the weld's reach of a corner the point goes onto it, with the other faces that meet there, where the corner
  // lies on every plane along the two sides. Beyond that reach, or near a corner off one of them, halfway would leave
  // every plane along the two sides.
  const bool near_a_corner = near_an_end(halfway);
  if (near_a_corner && std::ranges::any_of(std::array{first.side.from, first.side.to, second.side.from, second.side.to},
                                           [&](const Vec3& end) {
                                             return distance(halfway, end) <= kTolerance &&
                                                    planes_left(end, first, second).second <= kTolerance;
                                           })) {
    return halfway;
  }
  Vec3 best = halfway;
  auto least_left = planes_left(halfway, first, second);
  const auto take_if_fewer = [&](const Vec3& point) {
    if (const auto left = planes_left(point, first, second); left < least_left) {
      least_left = left;
      best = point;
    }
  };
  std::vector<std::pair<Vec3, std::pair<int, double>>> hits;
  const auto take_lines_through_planes = [&](bool beside_ends) {
    for (const auto& [line, across] : {std::pair{&first, &second}, std::pair{&second, &first}}) {
      for (const std::uint32_t f : across->faces) {
        const auto hit = line_through(line->side, across->surface[f].plane);
        if (!hit || point_segment_distance(*hit, first.side.from, first.side.to) > kTolerance ||
            point_segment_distance(*hit, second.side.from, second.side.to) > kTolerance ||
            (!beside_ends && near_an_end(*hit))) {
          continue;
        }
        hits.emplace_back(*hit, planes_left(*hit, first, second));
        take_if_fewer(*hit);
      }
    }
  };
  if (near_a_corner) {
    take_lines_through_planes(true);
    const SideEnds ends = cramped == CrampedMeetings::FewestPlanes ? SideEnds::BoundNothing : SideEnds::BoundRoom;
    if (least_parting_room(best, first, second, ends) >= kLeastPartingRoom) return best;
    // Where the line of one side passes through the two planes along the other a hair apart, each point leaves the
    // other plane alike, and the corner may leave room around one alone: of the points as good, the least leaving of
    // those that leave room to spare, and whose faces can be parted around them, is taken.
    std::optional<std::pair<Vec3, std::pair<int, double>>> roomy;
    for (const auto& [hit, left] : hits) {
      if (left.first == least_left.first && (!roomy || left < roomy->second) &&
          least_parting_room(hit, first, second, ends) >= 2 * kLeastPartingRoom &&
          !parted_only_onto_running_face(hit, first, second)) {
        roomy.emplace(hit, left);
      }
    }
    return roomy ? roomy->first : halfway;
  }
  const bool first_along = runs_along(first.side, second);
  const bool second_along = runs_along(second.side, first);
  const bool along = first_along || second_along;
  if (along && (meetings == SideMeetings::ByPair || (first_along && second_along))) {
    if (meetings == SideMeetings::ByPair) {
      take_if_fewer(closest.on_first);
      take_if_fewer(closest.on_second);
    }
    return best;
  }
  take_lines_through_planes(false);
  if (least_parting_room(best, first, second) >= kLeastPartingRoom) {
    if (!parted_only_onto_running_face(best, first, second)) return best;
    // Where the face it leaves runs along a face of the other, another point as good is taken where the faces that it
    // leaves can be parted around it.
    std::optional<std::pair<Vec3, std::pair<int, double>>> partable;
    for (const auto& [hit, left] : hits) {
      if (left.first == least_left.first && (!partable || left < partable->second) &&
          least_parting_room(hit, first, second) >= kLeastPartingRoom &&
          !parted_only_onto_running_face(hit, first, second)) {
        partable.emplace(hit, left);
      }
    }
    return partable ? partable->first : best;
  }
  // The room is told from the faces before their cuts: another point as good is taken only where it leaves room to
  // spare, and where the faces that it leaves can be parted around it.
  std::optional<std::pair<Vec3, std::pair<int, double>>> parted;
  for (const auto& [hit, left] : hits) {
    if (left.first == least_left.first && (!parted || left < parted->second) &&
        least_parting_room(hit, first, second) >= 2 * kLeastPartingRoom &&
        !parted_only_onto_running_face(hit, first, second)) {
      parted.emplace(hit, left);
    }
  }
  if (parted) return parted->first;
  return along && cramped == CrampedMeetings::Halfway ? halfway : best;
}

std::vector<Stretch> stretches_within(const FacePolygon& face, const Ray& line, std::span<const Stop> stops,
                                      const LineInterval& tested, double plane_reach) {
  const auto holds = [&](const Vec3& point) {
    if (plane_reach <= kTolerance) return face.holds(point);
    return std::abs(face.plane.signed_distance(point)) <= plane_reach &&
           face.locate(point, kTolerance) != PointInPolygon::Outside;
  };
  std::vector<Stretch> stretches;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    const double from = std::max(stops[i - 1].t, tested.t0);
    const double to = std::min(stops[i].t, tested.t1);
    const double middle = from < to ? (from + to) / 2 : (stops[i - 1].t + stops[i].t) / 2;
    if (!holds(line.at(middle))) continue;
    if (!stretches.empty() && stops[i - 1].t - stops[stretches.back().to].t <= kTolerance) {
      stretches.back().to = i;
    } else {
      stretches.push_back({i - 1, i});
    }
  }
  return stretches;
}

}  // namespace qm
