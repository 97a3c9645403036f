#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "geom/ray.h"
#include "model/core/tolerances.h"
#include "model/solids/face_cuts.h"
#include "model/solids/face_polygon.h"

// What the cutters of faces share: where a side of one surface meets a side of the other, and where a face's boundary
// passes along a line. For the solids code only.
//
// Every end of a cut is made of what it lies on: a corner of either surface, a side of one passing through a face of
// the other, or a side of each where they cross. Its place is worked out from that alone, so every face around the side
// or the corner takes the very same point, to the last bit, and nothing has to be welded by distance afterwards.

namespace qm {

using SideKey = std::array<double, 6>;

/// The sine of the angle under which a side that passes within the tolerance of a plane stays that near it for a fifth
/// of an inch: it then runs along the plane rather than through it.
inline constexpr double kRunningAlongSine = 0.01;

/// A side of a face, with its ends in the same order whichever face around it names it.
struct Side {
  Vec3 from;
  Vec3 to;

  SideKey key() const { return {from.x, from.y, from.z, to.x, to.y, to.z}; }
};

inline Side side_of(const Vec3& p, const Vec3& q) { return key_of(p) < key_of(q) ? Side{p, q} : Side{q, p}; }

/// Where a side that runs from one side of the plane to the other passes through it.
inline Vec3 crossing_of(const Side& side, const Plane& plane) {
  const double from = plane.signed_distance(side.from);
  const double to = plane.signed_distance(side.to);
  return lerp(side.from, side.to, from / (from - to));
}

/// A side of one surface with the faces of that surface along it.
struct SideWithFaces {
  std::span<const FacePolygon> surface;
  Side side;
  std::span<const std::uint32_t> faces;
};

inline double position_along(const Ray& line, const Vec3& point) { return dot(line.direction, point - line.origin); }

/// Where two sides that pass within the tolerance of each other cross. The faces along them lie in four planes, which
/// meet in one point only where two of them coincide; so of the points where the line of one side passes through a
/// plane along the other, and which lie on both sides, the one that leaves the fewest of the planes is taken, and of
/// those the one that leaves them least; but where a face that it leaves has no room to be parted around it, and so
/// would stay bent and move the volume, the least leaving of those as good that leave only faces with room to spare.
/// A face along a side that runs along a face of the other, a hair from the line where their planes meet, cannot be
/// parted around the point however long its sides, since its parting would lie on that other face: the least leaving
/// of the points as good that leave no such face is taken instead, where there is one. Where the side stays off that
/// face's plane all over it, the face is parted beside the side instead, and the point stays.
/// Within the weld's reach of a corner of either side other faces meet there too, and the point stays halfway between
/// the sides, for the weld to take it onto the corner; but only where that corner lies within the tolerance of every
/// plane along the two sides, since the weld would carry the faces of a plane that it leaves off that plane, and
/// otherwise it is met as near a corner beyond that reach. Near a corner but beyond that reach, it is taken from the
/// points where each side passes through a plane along the other, wherever they lie along the sides, where the faces it
/// leaves have room to be parted around it, or else where those of another as good have room to spare, and otherwise
/// stays halfway. A side that runs along a face of the other
/// passes through that plane nowhere in particular, and where both do, the point stays halfway too. Where only one
/// does, it still passes through the other planes where they cross it, and the other side through those along the
/// first: the point is taken from those alike where the faces that it leaves have room to be parted around it, since
/// halfway it would leave all four; where none has, it stays halfway. Where every two near sides meet, a side running
/// along is met at whichever of the two points where the sides pass nearest each other leaves the fewest planes, as it
/// lies in those along its own side. Where it says halfway for want of room, near a corner or where a side runs along,
/// `cramped` says whether it does.
Vec3 crossing_in_most_planes(const SideWithFaces& first, const SideWithFaces& second, const SegmentApproach& closest,
                             SideMeetings meetings, CrampedMeetings cramped = CrampedMeetings::Halfway);

/// Whether the snap took the point, of the other solid, as lying on the face: within the tolerance of `laid`, the plane
/// that the face had when the snap last laid the point's solid onto it, or, where the face's corners went onto the
/// point after, on the face's boundary.
bool laid_on(const Vec3& point, const FacePolygon& face, const Plane& laid);

/// A place along a line where the boundary of a face passes: a corner of it, or a side of it.
struct Stop {
  double t = 0;
  Vec3 point;
  std::optional<Side> side;  ///< None at a corner.
};

/// Where the face's boundary passes through `plane`, which holds the line, by the line: ascending and apart. A side
/// from `p` to `q`, in the order of its loop, passes through at the place `crossing(p, q)` gives for it. Where the
/// plane is that of `other`, a corner within the tolerance of it is where the line passes only where it lies on
/// `other` as well, as the snap has it, which moves a corner into a face's plane only there: where the planes cross at
/// a shallow angle, a corner beside the other face can lie within the tolerance of its plane yet farther from the line,
/// and a cut that ended there would end outside the other face, which it would then part short of its end. Where the
/// snap kept `laid`, the plane that `other` had when it last laid the face's solid onto it, the corner must have lain
/// within the tolerance of that plane too (see `laid_on`): the snap left one that lay beyond it where it was, and a
/// later turn that moves `other`'s corners and refits its plane can bring it within the tolerance by that alone.
template <class Crossing>
std::vector<Stop> stops_of(const FacePolygon& face, const Plane& plane, const Ray& line, Crossing crossing,
                           const FacePolygon* other = nullptr, const Plane* laid = nullptr) {
  std::vector<Stop> stops;
  const auto on = [&](const Vec3& point, double off) {
    if (!(std::abs(off) <= kTolerance) || (other && !other->holds(point))) return false;
    return !other || !laid || laid_on(point, *other, *laid);
  };
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    const double from = plane.signed_distance(p);
    const double to = plane.signed_distance(q);
    if (on(p, from)) {
      if (is_finite(p)) stops.push_back({position_along(line, p), p, std::nullopt});
    } else if (!on(q, to) && (from < 0) != (to < 0)) {
      const Vec3 point = crossing(p, q);
      if (is_finite(point)) stops.push_back({position_along(line, point), point, side_of(p, q)});
    }
  });
  std::ranges::stable_sort(stops, {}, &Stop::t);
  std::size_t kept = 0;
  for (const Stop& stop : stops) {
    if (kept == 0 || stop.t - stops[kept - 1].t > kMinEdgeLength) stops[kept++] = stop;
  }
  stops.resize(kept);
  return stops;
}

/// A stretch of the line within a face, from one of its stops to a later one.
struct Stretch {
  std::size_t from = 0;
  std::size_t to = 0;
};

/// All of a line, both ways.
inline constexpr LineInterval kWholeLine{-kInfinity, kInfinity};

/// The stretches of the line between neighbouring stops that lie in the face, those that meet or nearly meet joined.
/// Each is told in or out by the middle of its part within `tested`, or of all of it where it has none there. The
/// middle may lie as far as `plane_reach` from the face's plane, and is then told by its foot on it.
std::vector<Stretch> stretches_within(const FacePolygon& face, const Ray& line, std::span<const Stop> stops,
                                      const LineInterval& tested = kWholeLine, double plane_reach = kTolerance);

/// The plane through the line that stands upright on the face.
inline std::optional<Plane> across(const FacePolygon& face, const Ray& line) {
  return plane_from_point_normal(line.origin, cross(face.plane.normal, line.direction));
}

}  // namespace qm
