#pragma once

#include <span>
#include <vector>

#include "model/solids/face_polygon.h"

namespace qm {

/// For each cut, whether it is no longer than the tolerance and of a run of such cuts, end to end, that joins two
/// longer cuts of the face: two faces of the other solid that meet at a corner lying just beyond the tolerance of the
/// face end their cuts a hair apart, each where its side passes the face, and the short cuts between those ends are all
/// that close the chain.
std::vector<bool> short_cuts_that_link(std::span<const Segment> cuts);

/// Which of a face's cuts no longer than the tolerance part it. Elsewhere such a cut would leave a sliver beside the
/// boundary.
enum class ShortCuts {
  WhereTheyLink,  ///< Those that join two longer cuts end to end.
  AsGiven,        ///< All that are longer than the shortest edge: the caller has told which part the face.
};

/// The pieces into which each face falls along its own list of cuts, face after face. They keep the face's plane and
/// attributes and together cover it. A face that resists is cut further, into more pieces than asked for.
ModelResult<std::vector<FacePolygon>> split_faces_along_cuts(std::span<const FacePolygon> faces,
                                                             std::span<const std::vector<Segment>> cuts,
                                                             ShortCuts short_cuts = ShortCuts::WhereTheyLink);

/// The same pieces, kept apart by the face that they come from.
ModelResult<std::vector<std::vector<FacePolygon>>> split_each_face_along_cuts(
    std::span<const FacePolygon> faces, std::span<const std::vector<Segment>> cuts,
    ShortCuts short_cuts = ShortCuts::WhereTheyLink);

}  // namespace qm
