#pragma once

#include <array>
#include <span>

#include "model/solids/operand.h"

namespace qm {

/// What the rebuild does with a corner that joining points moves off its polygon's plane.
enum class BentCorners {
  Kept,    ///< The polygon stays whole, as where two solids' surfaces run along each other and were laid together.
  CutOff,  ///< A small triangle takes the corner, and the rest of the polygon keeps its plane.
};

/// Two points of a cut that lie within the tolerance of each other, yet that the cut took for different points.
using PointsApart = std::array<Vec3, 2>;

/// Makes a container of loose polygons, in which neighbours share their vertices and edges. Points within `kTolerance`
/// of each other or of a side are joined to it, two polygons back to back cancel, and one that can be no face is left
/// out; the two points of each of `apart` that one polygon holds both of are never joined. The passes of repair.h
/// follow, and edges that lie along one of `marked` get its flags.
ModelResult<Entities> boolean_rebuild(std::span<const FacePolygon> polygons, std::span<const SolidEdge> marked,
                                      BentCorners bent_corners = BentCorners::Kept,
                                      std::span<const PointsApart> apart = {});

}  // namespace qm
