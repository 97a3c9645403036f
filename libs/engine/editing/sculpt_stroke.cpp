/*
 * Runs one sculpt stroke on a terrain and reports the earth moved. The stroke changes the
 * container's geometry first, since the volumes to record and return come out of that step.
 */
#include "engine/editing/sculpt_stroke.h"

#include <cmath>

#include <fmt/format.h>

#include "engine/editing/sandbox.h"
#include "engine/editing/terrain_below.h"
#include "engine/session.h"
#include "model/terrain/sculpt.h"
#include "model/view/units.h"

namespace qm {

bool strength_is_factor(SculptMode mode) { return mode == SculptMode::Level || mode == SculptMode::Smooth; }

double default_stroke_strength(SculptMode mode) {
  constexpr double kHeight = 7.874015748031496;         // 200 mm
  constexpr double kReliefHeight = 11.811023622047244;  // 300 mm
  // Factor modes start at full strength; the others get a height in inches.
  if (strength_is_factor(mode)) return 1;
  return mode == SculptMode::Relief ? kReliefHeight : kHeight;
}

double open_context_cubic_metres(const TerrainFrame& frame, double cubic_inches) {
  // The determinant is the frame's volume scale: doubling each axis gives 8, so 1000 cubic inches
  // become 8000, about 0.131 m³. The absolute value keeps volumes positive in a mirrored frame.
  return cubic_inches * std::abs(mat4_determinant(frame.transform)) / kCubicInchesPerCubicMeter;
}

EngineResult<SculptOutcome> sculpt_in_frame(Session& session, const TerrainFrame& frame, const SculptStroke& stroke) {
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  const SculptResult result = QM_TRY(sculpt_terrain(*terrain, stroke));
  const std::string label = fmt::format("Sculpt ({})", word_of(stroke.mode));
  // The record gets the volumes in the frame's own cubic inches; only the returned outcome is
  // converted.
  QM_TRY(record_terrain_grading(session, frame, label, result.volumes.cut, result.volumes.fill));
  return SculptOutcome{.cut_m3 = open_context_cubic_metres(frame, result.volumes.cut),
                       .fill_m3 = open_context_cubic_metres(frame, result.volumes.fill),
                       .moved = result.moved};
}

}  // namespace qm
