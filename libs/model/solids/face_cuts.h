#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "geom/ray.h"
#include "model/core/tolerances.h"
#include "model/solids/face_polygon.h"

// Where flat faces meet. A line is given as a `Ray` with a unit direction, and runs both ways.

namespace qm {

/// Unit normals whose cross product is no longer than this are parallel.
inline constexpr double kParallelSine = 1e-4;

/// The cosine of the widest angle between two faces along a side at which the lines where they cross a plane that
/// the side runs along, beyond its tolerance, can lie within the tolerance of each other: they lie at least twice the
/// side's distance times the tangent of half the angle apart, and that is one half at this angle (53 degrees).
inline constexpr double kSharpSideCosine = 0.6;

/// A point by its exact coordinates, to compare and order points by.
using PointKey = std::array<double, 3>;

inline PointKey key_of(const Vec3& point) { return {point.x, point.y, point.z}; }

/// The line in both planes; none when they are parallel.
std::optional<Ray> plane_meeting(const Plane& a, const Plane& b);

/// Whether a whole side of the face lies within `kTolerance` of the other face's plane. Where the snap kept `laid`, the
/// plane that `other` had when it last laid the face's solid onto it, the snap must have laid the side on `other` too:
/// both its ends, as `laid_on` tells it of a corner, or a corner of `other` onto the side, through which the planes
/// that the parting of a bent face gave its pieces pass.
bool has_side_in(const FacePolygon& face, const FacePolygon& other, const Plane* laid);

/// A stretch of a line.
struct LineInterval {
  double t0 = 0;
  double t1 = 0;
};

/// The stretches of a line in the face's plane that lie in the face or along its boundary, ascending.
std::vector<LineInterval> clip_line_to_face(const FacePolygon& face, const Ray& line);

/// Inches. How far from a point a hair off a face's plane the face is parted around it, where nothing nearer asks for
/// more. The triangles left at the point lean by the bend over this, and move the volume by the bend times their area
/// only.
inline constexpr double kPartingReach = 0.02;

/// Inches. How near a point a hair off a face's plane the face is parted around it at the least.
inline constexpr double kLeastPartingReach = 3 * kTolerance;

/// Inches. How far every way from such a point, along the face's side or a cut of it, must run for the face to be
/// parted around it: the parting lies a third of the way out.
inline constexpr double kLeastPartingRoom = 3 * kLeastPartingReach;

/// A point where a face meets others, a hair off the face's plane.
struct BentEnd {
  std::uint32_t face = 0;
  Vec3 point;
  /// Where a side of the face's solid and a side of the other cross at the point: the faces of the other solid along
  /// its side, which pass through the point.
  std::vector<std::uint32_t> crossed;
};

/// A cut that carries on from a corner of one face across the other face, where the other face's cuts would otherwise
/// end loose at that corner.
struct CarriedCut {
  bool parts_first = false;  ///< Whether the face that it parts is of the first surface.
  std::size_t face = 0;
  Vec3 corner;
  Segment cut;
};

/// A cut of a face of each surface. As one that two faces lying on each other made along a side of one of them, it is
/// replaced by a cut where another face along that side meets the other face: the side leaves the other face's plane
/// before its end, and both faces along it take the cut where the planes meet, so the other face is parted once.
struct SupersededCut {
  std::size_t first_face = 0;
  std::size_t second_face = 0;
  Segment cut;
  /// Of a side that passes through the other face's plane, the part on the far side of where it passes: only the part
  /// beside which the other cut runs gives way, and this stays in both faces' cuts.
  std::optional<Segment> rest;
};

/// How a cutter decides whether two sides, one of each surface, pass each other within the tolerance and so meet.
enum class SideMeetings {
  /// The first face that asks about the two decides for all faces around them, that they are apart included; an end
  /// takes a crossing so decided only near the side it was decided with.
  FirstAsked,
  /// Every two sides that pass within the tolerance meet, each two in their own point, and so does a side that passes
  /// a sharp side of the other surface a hair beyond it where the two faces along that side pass through it less than
  /// the tolerance apart; an end takes the nearest of the points of its side.
  ByPair,
};

/// Where two sides that pass within the tolerance of each other meet when the faces along them that the point would
/// leave have too little room to be parted around it: near a corner of one, beyond the weld's reach of it, or where
/// one side runs along a face of the other.
enum class CrampedMeetings {
  /// Halfway between the sides, where the point leaves the planes of both a little.
  Halfway,
  /// Where the point leaves the fewest planes, near a corner with the room bounded by the cuts alone, not by the
  /// corner. A face that it leaves is parted around it where it can be, on to the corner where that lies clear of the
  /// other solid, and is otherwise bent at that point alone.
  FewestPlanes,
};

/// The planes of each surface's faces as the snap last laid the other surface onto them, by face
/// (`SolidOperand::laid_planes`); none for a surface that was not snapped.
struct LaidPlanes {
  std::span<const Plane> of_first;
  std::span<const Plane> of_second;
};

/// Cuts faces of one surface with faces of another: where they cross, and where they lie on each other, also when
/// they cross at a hair's angle, the sides of each that lie within the other. An end of a cut is made of what it lies
/// on, a corner, a side passing through a face, or a side of each where they cross, and where two sides pass each other
/// within the tolerance that is decided once for all faces around them: every face takes the very same point, to the
/// last bit.
class FaceCutter {
 public:
  /// The surfaces must outlive the cutter, and so must `laid`.
  FaceCutter(std::span<const FacePolygon> first, std::span<const FacePolygon> second,
             SideMeetings meetings = SideMeetings::FirstAsked, CrampedMeetings cramped = CrampedMeetings::Halfway,
             LaidPlanes laid = {});
  ~FaceCutter();

  /// The segments that lie in both faces, one of each surface.
  std::vector<Segment> cuts_between(std::size_t first_face, std::size_t second_face);

  /// The cuts that carry on from a corner, as found so far, for the caller to add where nothing else leads on.
  std::span<const CarriedCut> carried_cuts() const;

  /// The cuts made so far that others replace, for the caller to take out of both faces' cuts.
  std::vector<SupersededCut> superseded_cuts() const;

  /// The faces of each surface that a point where two sides cross leaves, with the point.
  std::span<const BentEnd> bent_of_first() const;
  std::span<const BentEnd> bent_of_second() const;

 private:
  class Maker;
  std::unique_ptr<Maker> maker_;
};

/// Where two faces meet, as edges to draw: where their planes cross, the stretches of the line in both planes that lie
/// in both faces; where they are parallel and `b`'s first corner lies within `kTolerance` of `a`'s plane, the parts of
/// each face's sides that lie on the other, `b`'s first. None is `kTolerance` long or shorter.
std::vector<Segment> face_pair_segments(const FacePolygon& a, const FacePolygon& b);

}  // namespace qm
