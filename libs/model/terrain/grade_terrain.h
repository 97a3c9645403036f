#pragma once

#include <optional>
#include <span>

#include "model/core/model_error.h"
#include "model/terrain/grading_surface.h"
#include "model/terrain/terrain_mesh.h"

// A terrain patch rebuilt round grading pads: each pad's outline lies on its design surface as hard edges, the ground
// inside follows the surface, and the ground round it is kept within the batter of its edge. Inches.

namespace qm {

/// The most sample points one grading adds, over all its pads.
inline constexpr std::size_t kMaxGradingSamples = 60'000;

struct GradeOptions {
  /// The distance between samples along outlines and rings; 1 when none.
  std::optional<double> spacing;
  /// Horizontal run per unit of height of the slope from a pad's edge to the old ground.
  double batter = 2;
  bool operator==(const GradeOptions&) const = default;
};

/// The patch re-triangulated with the pads in it. The ground may change within `band` of the pads; the patch's border
/// keeps its points and sides, so that it still meets the faces round it.
ModelResult<TerrainMesh> grade_terrain(const TerrainMesh& terrain, std::span<const GradingPad> pads,
                                       const GradeOptions& options, double band);

}  // namespace qm
