#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

#include "geom/segment.h"
#include "model/solids/operand.h"
#include "model/solids/snapped_face_parting.h"

// The ways of parting one face that the snap bent by corners of its outer loop: at those corners, in a fan around a
// point where the other solid meets it, or as a strip along a side of the other solid. Which faces of the two solids
// are parted so is decided in `part_bent_faces`.

namespace qm {

/// The corners of its outer loop by which the snap bent a face.
struct MovedCorners {
  std::size_t tip;                  ///< Cut off first: the corner that moved farthest.
  std::vector<std::size_t> others;  ///< The other corners that moved, cut off in turn from what is left, farther first.
  Plane plane;                      ///< The plane that the face had before the snap.
};

/// Whether the face was flat before the snap and is bent now, the snap having moved corners of its outer loop and
/// nothing else of it: those corners, cut off as triangles, leave the rest in the plane the face had. A corner that
/// moved by no more than a face may be bent (laying a face into a plane that it already lies in moves its corners by a
/// rounding) leaves the face as flat as it was, and counts as unmoved. The corner that moved farther is cut off first,
/// so that the parting does not hang on where the loop starts.
std::optional<MovedCorners> bending_corners(const FacePolygon& face, const FacePolygon& unsnapped);

/// The pieces into which a face is parted so that only triangles hold the corner at `tip`, and the sides that part
/// them. The rest keeps the plane that the face had.
struct CornerParting {
  std::vector<FacePolygon> pieces;
  std::vector<Segment> partings;
  bool around_touch = false;  ///< A fan around a point where the other solid touches the face (`fan_around_touch`).
  Vec3 hub{};                 ///< The point that a fan is around (`fan_around`).
  std::optional<Segment> strip_of;  ///< The bent side that a strip holds (`strip_along_side`), if that is the way.
  /// Of a strip: whether its new corners meet the other solid's side only in the plane that its rest turns to.
  bool turned_to_meet = false;
};

/// The face parted into a fan of triangles around a point where the other solid touches it (`fan_around`): a corner
/// of `other` within the tolerance of its plane, or a point where a side of `other` passes through the plane at more
/// than a hair's angle, that the face holds, farther than the tolerance inside the sides that it sees, on a side that
/// the snap left where it was, or on a corner. The first such point whose parting sides pass clear of the other solid
/// is taken; where none is, the first on a side that ends at a moved corner where it still lies in the plane the face
/// had. The other solid meets the face at that point, and the pieces of both meet there at one corner however near it
/// the other solid's sides pass the moved corners. A point that an L-shaped face hides some corners from still parts
/// it, where what lies beyond its inner corner keeps the face's plane; and one that the snap laid a corner of the face
/// on parts it from that corner.
std::optional<CornerParting> fan_around_touch(const FacePolygon& face, std::span<const Vec2> flat,
                                              const MovedCorners& corners, const SolidOperand& other);

/// Whether the snap moved one corner of the face, or the two ends of one side.
bool moved_by_a_corner_or_side(const MovedCorners& corners, std::size_t n);

/// The face parted into a strip along a side of `other` and the rest, where the snap moved off the plane the face had
/// only the ends of one side: the other solid's side runs alike with that bent side, farther than the tolerance from it
/// and no farther than `kFarthestLaying`, and meets the face's two sides from the bent side's ends farther than the
/// tolerance from their ends. There the strip takes new corners, laid into the plane the face had and still within
/// the tolerance of the other solid's side, so that the rest keeps that plane and the strip alone holds the bend. No
/// fan through a point of the other solid keeps the face flat where that point lies on a bent side near its moved
/// end; the other solid's faces meet this one along its side, and the pieces meet them there side to side. A face of
/// four corners whose bent side the snap moved off that plane on the whole keeps, in its rest, a plane turned about
/// its unmoved side towards the bent one, no farther than through that side's middle, so that the two pieces bound
/// the volume that the face did (`rest_plane`), where the new corners laid into it still lie within the tolerance of
/// the other solid's side: laid back into the plane the face had, the rest would give back to its solid the volume
/// that the snap took, as much as a thousandth of an inch along the whole face. Where the snap moved the bent side
/// farther than the tolerance off the plane the face had, and the other solid's side with it, the new corners laid
/// into that plane miss the other's side while laid into the turned plane they meet it: the strip takes them there
/// (`turned_to_meet`).
std::optional<CornerParting> strip_along_side(const FacePolygon& face, std::span<const Vec2> flat,
                                              const MovedCorners& corners, const SolidOperand& other);

/// The face parted so that only triangles hold the corners that moved (`parting_at_corners_in_turn`); where it has no
/// such way, a fan around a point where a side of the other solid comes through it steeply (`fan_around_crossing`),
/// else around one where the other solid touches it (`fan_around_touch`), else a strip along a side of the other
/// solid (`strip_along_side`).
std::optional<CornerParting> parting_at_corners(const FacePolygon& face, const MovedCorners& corners,
                                                const SolidOperand& other, FacesRunAlong along);

/// Of the corners by which the snap bent a face, those that it moved off the plane the face had, where every corner
/// still lies within the tolerance of that plane: a corner slid along the plane leaves the face as flat as it was.
std::optional<MovedCorners> corners_moved_off_plane(const FacePolygon& face, const MovedCorners& corners);

}  // namespace qm
