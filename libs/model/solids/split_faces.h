#pragma once

#include <span>
#include <vector>

#include "model/solids/face_polygon.h"

namespace qm {

/// The pieces into which each face falls along its own list of cuts, face after face. They keep the face's plane and
/// attributes and together cover it. A face that resists is cut further, into more pieces than asked for.
ModelResult<std::vector<FacePolygon>> split_faces_along_cuts(std::span<const FacePolygon> faces,
                                                             std::span<const std::vector<Segment>> cuts);

/// The same pieces, kept apart by the face that they come from.
ModelResult<std::vector<std::vector<FacePolygon>>> split_each_face_along_cuts(
    std::span<const FacePolygon> faces, std::span<const std::vector<Segment>> cuts);

}  // namespace qm
