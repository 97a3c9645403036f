#pragma once

#include <vector>

#include "geom/polygon_cycle.h"
#include "geom/triangulate.h"

namespace qm {

/// Cuts a cycle of three or more points into counter-clockwise triangles, one corner at a time. It always ends: where
/// a cycle that crosses itself has no free corner, the widest is cut off regardless.
std::vector<TriangleIndices> clip_ears(const PolygonCycle& cycle, const PolygonTolerances& tolerances);

}  // namespace qm
