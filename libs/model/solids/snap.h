#pragma once

#include <cstdint>

#include "model/solids/operand.h"
#include "model/solids/work_budget.h"

// Solids that touch rarely do so exactly. What comes within `kTolerance` of the other solid is moved onto it.

namespace qm {

/// Two solids snapped to each other: the later onto the earlier, then the earlier onto what became of the later. All
/// that is made of one pair starts from these two, whichever solid it cuts from the other, so that the results fit.
struct SnappedPair {
  SolidOperand earlier;
  SolidOperand later;
  /// Whether a face of the one runs along a face of the other, turned alike and near it. There the two surfaces are
  /// laid into each other, and what the weld bends is left to that.
  bool run_along = false;
};

ModelResult<SnappedPair> snap_solid_pair(SolidOperand earlier, SolidOperand later, WorkBudget& budget);

}  // namespace qm
