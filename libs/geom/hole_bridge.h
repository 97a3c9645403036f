#pragma once

#include <vector>

#include "geom/polygon_cycle.h"

namespace qm {

/// Joins clockwise `holes` into the counter-clockwise `cycle` around them, each by a bridge that is walked there and
/// back, so that one cycle bounds the whole polygon.
void bridge_holes(PolygonCycle& cycle, std::vector<PolygonCycle> holes, const PolygonTolerances& tolerances);

}  // namespace qm
