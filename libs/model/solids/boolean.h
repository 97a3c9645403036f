#pragma once

#include <vector>

#include "model/solids/face_cuts.h"
#include "model/solids/operand.h"
#include "model/solids/rebuild.h"
#include "model/solids/work_budget.h"

namespace qm {

enum class BooleanMode {
  Union,
  Intersect,
  Difference,  ///< The first less the second.
  /// The second less the first. The two are cut as in the other modes, with the first first, so that what is left of
  /// the second agrees with what the two share about where their surfaces meet and coincide.
  SecondLessFirst,
};

/// The polygons that bound the combination of two solids, those of the first before those of the second; none when it
/// is empty. The solids are snapped to each other, the second onto the first, and then combined as below.
ModelResult<std::vector<FacePolygon>> solid_boolean_pair(SolidOperand first, SolidOperand second, BooleanMode mode,
                                                         WorkBudget& budget);

/// What a combination of two snapped solids keeps of their faces, for `boolean_rebuild`.
struct BooleanFaces {
  std::vector<FacePolygon> faces;
  /// The ends of each side of a dropped piece that is no longer than the tolerance: the cut parted the faces between
  /// them, and the rebuild keeps them apart.
  std::vector<PointsApart> apart;
};

/// The same for two solids that `snap_solid_pair` has snapped to each other, in either order. Their faces are split
/// where they meet, as `meetings` and `cramped` decide where sides of the two meet, and each piece is kept or
/// dropped by where it lies. `boolean_rebuild` makes edges and faces of it.
ModelResult<BooleanFaces> snapped_solid_boolean(const SolidOperand& first, const SolidOperand& second, BooleanMode mode,
                                                WorkBudget& budget, SideMeetings meetings = SideMeetings::FirstAsked,
                                                CrampedMeetings cramped = CrampedMeetings::Halfway);

}  // namespace qm
