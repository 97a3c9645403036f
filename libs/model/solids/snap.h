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
};

ModelResult<SnappedPair> snap_solid_pair(SolidOperand earlier, SolidOperand later, WorkBudget& budget);

/// What an end of a cut has been moved onto, from the least firm to the most.
enum class SnapKind : std::uint8_t { Free, OnEdge, OnTwoEdges, OnVertex };

struct CutPoint {
  Vec3 position;
  SnapKind kind = SnapKind::Free;
};

/// Moves an end of the cut between two faces onto their boundaries.
CutPoint snap_to_face_boundaries(const Vec3& point, const FacePolygon& first, const FacePolygon& second);

}  // namespace qm
