#pragma once

#include <span>

#include "model/solids/operand.h"

// The faces that snapping two solids onto each other bent, parted so that they keep their planes: which faces of the
// two are parted, each in one of the ways of `corner_parting.h`.

namespace qm {

/// Inches. A face that runs along a face of the target and lies this near its plane throughout is laid into it: a face
/// turned from the target's by a hair leaves it by more than the tolerance at a far corner, yet the two are one
/// surface. Where the snap then leaves any face bent by more than `kMostLayingBend`, only a face within
/// `kLooseTolerance`, the slack of a stored face, is laid.
inline constexpr double kFarthestLaying = 0.004;

/// Whether the face runs along a face of `other` near it.
bool runs_along_face_of(const FacePolygon& face, const SolidOperand& other);

/// Whether faces of the two snapped solids run along each other, and if so, whether the snap's turns settled.
enum class FacesRunAlong {
  Nowhere,
  Settled,
  Unsettled,
};

/// Parts the faces of both operands that the snap bent by their corners, where that is safe: a bent face has no one
/// volume. A face whose parting leans on a bent face of the other stays whole, and the faces that lean on it in turn.
/// Where faces of the two run along each other, a face bent by more than one corner or the two ends of one side is
/// parted only where no side of it runs beside a side of the other solid at a hair's angle, and a face is parted
/// across a side of the other solid only where that side meets the parting side within the tolerance; where the snap's
/// turns did not settle there as well, two bent faces of the two that hold each other's moved corners stay whole: the
/// laying and the cuts take those faces by the planes they have, and the pieces of one would be cut against a bend
/// that the other still leans on. Two such faces, each bent by one corner or the two ends of one side, are parted both
/// where they hold no other face so or one of them was bent by one corner alone: the corners that moved lie where a
/// side of each runs along a side of the other. So are two that hold only corners of both, which the snap moved onto
/// one point, and two of which one is parted around a point where the other solid touches it.
ModelResult<> part_bent_faces(SolidOperand& earlier, std::span<const FacePolygon> earlier_unsnapped,
                              SolidOperand& later, std::span<const FacePolygon> later_unsnapped, FacesRunAlong along);

}  // namespace qm
