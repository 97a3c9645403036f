#pragma once

#include <vector>

#include "model/solids/face_cuts.h"
#include "model/solids/operand.h"
#include "model/solids/work_budget.h"

namespace qm {

enum class BooleanMode {
  Union,
  Intersect,
  Difference,  ///< The first less the second.
};

/// The polygons that bound the combination of two solids, those of the first before those of the second; none when it
/// is empty. The solids are snapped to each other, the second onto the first, and then combined as below.
ModelResult<std::vector<FacePolygon>> solid_boolean_pair(SolidOperand first, SolidOperand second, BooleanMode mode,
                                                         WorkBudget& budget);

/// The same for two solids that `snap_solid_pair` has snapped to each other, in either order. Their faces are split
/// where they meet, as `meetings` decides where sides of the two meet, and each piece is kept or dropped by where it
/// lies. `boolean_rebuild` makes edges and faces of it.
ModelResult<std::vector<FacePolygon>> snapped_solid_boolean(const SolidOperand& first, const SolidOperand& second,
                                                            BooleanMode mode, WorkBudget& budget,
                                                            SideMeetings meetings = SideMeetings::FirstAsked);

}  // namespace qm
