#pragma once

#include <vector>

#include "model/solids/face_cuts.h"
#include "model/solids/operand.h"
#include "model/solids/work_budget.h"

namespace qm {

/// For each face of an operand, the segments along which the other operand's surface meets it.
using FaceCuts = std::vector<std::vector<Segment>>;

struct SurfaceCuts {
  FaceCuts of_first;
  FaceCuts of_second;
};

/// Where two surfaces meet. Ends of cuts within `kTolerance` of each other come out as the very same point. A cut no
/// longer than the tolerance is among them only where it parts the faces, as `links_longer_cuts` tells of one of the
/// two faces that made it.
ModelResult<SurfaceCuts> cut_surfaces(const SolidOperand& first, const SolidOperand& second, WorkBudget& budget,
                                      SideMeetings meetings = SideMeetings::FirstAsked,
                                      CrampedMeetings cramped = CrampedMeetings::Halfway);

}  // namespace qm
