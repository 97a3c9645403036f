#pragma once

#include <span>

#include "model/solids/operand.h"

namespace qm {

/// What the rebuild does with a corner that joining points moves off its polygon's plane.
enum class BentCorners {
  Kept,    ///< The polygon stays whole, as where two solids' surfaces run along each other and were laid together.
  CutOff,  ///< A small triangle takes the corner, and the rest of the polygon keeps its plane.
};

/// Makes a container of loose polygons, in which neighbours share their vertices and edges. Points within `kTolerance`
/// of each other or of a side are joined to it, two polygons back to back cancel, and one that can be no face is left
/// out. The passes of repair.h follow, and edges that lie along one of `marked` get its flags.
ModelResult<Entities> boolean_rebuild(std::span<const FacePolygon> polygons, std::span<const SolidEdge> marked,
                                      BentCorners bent_corners = BentCorners::Kept);

}  // namespace qm
