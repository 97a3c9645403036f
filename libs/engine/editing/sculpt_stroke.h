#pragma once

#include <cstddef>

#include "engine/editing/terrain_frame.h"
#include "engine/error.h"
#include "model/terrain/sculpt_brush.h"

namespace qm {

struct Session;

/// What one stroke did, in true cubic metres of the open context.
struct SculptOutcome {
  double cut_m3 = 0;
  double fill_m3 = 0;
  std::size_t moved = 0;
};

/// The radius (inches) of a stroke whose caller gives none.
inline constexpr double kDefaultBrushRadius = 39.37007874015748;  // 1 m

/// Whether the mode's strength is a factor from 0 to 1, as for level and smooth, rather than a height.
bool strength_is_factor(SculptMode mode);

/// The strength of a stroke whose caller gives none: a height in inches, or a factor.
double default_stroke_strength(SculptMode mode);

/// Runs a stroke given in the terrain's own frame on its faces, and records its cut and fill on the terrain.
EngineResult<SculptOutcome> sculpt_in_frame(Session& session, const TerrainFrame& frame, const SculptStroke& stroke);

/// A volume of the terrain's frame in cubic metres of the open context.
double open_context_cubic_metres(const TerrainFrame& frame, double cubic_inches);

}  // namespace qm
