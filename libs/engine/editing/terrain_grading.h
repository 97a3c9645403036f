#pragma once

#include <span>
#include <string_view>

#include "engine/editing/terrain_frame.h"
#include "engine/error.h"
#include "model/terrain/grading_surface.h"

namespace qm {

struct Session;

/// The soil moved by a grading, in cubic inches of the terrain's frame.
struct GradedVolumes {
  double cut = 0;
  double fill = 0;
};

/// Grades the pads, given in the terrain's frame, into its faces with the `batter` and the spacing their area asks
/// for, and records the cut and fill on the terrain under `label`.
EngineResult<GradedVolumes> grade_in_frame(Session& session, const TerrainFrame& frame,
                                           std::span<const GradingPad> pads, double batter, std::string_view label);

}  // namespace qm
