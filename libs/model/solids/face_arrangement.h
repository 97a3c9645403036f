#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/solids/face_polygon.h"

namespace qm {

/// The pieces into which the cuts part a face, worked out in the face's plane from its corners and the cuts' ends
/// alone: each corner of a piece is one of those points, to the last bit, or where two cuts cross. A point within
/// `kTolerance` of a side or a cut lies on it. The pieces keep the face's plane and attributes; none when they do
/// not cover the face.
std::optional<std::vector<FacePolygon>> arrange_face(const FacePolygon& face, std::span<const Segment> cuts);

}  // namespace qm
