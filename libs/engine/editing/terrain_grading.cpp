/*
 * Grades pads into a terrain's faces and then records the volumes on its definition, so a failed
 * grading leaves no record.
 */
#include "engine/editing/terrain_grading.h"

#include "engine/editing/sandbox.h"
#include "engine/editing/terrain_below.h"
#include "model/terrain/pad_grading.h"

namespace qm {

EngineResult<GradedVolumes> grade_in_frame(Session& session, const TerrainFrame& frame,
                                           std::span<const GradingPad> pads, double batter, std::string_view label) {
  Entities* terrain = QM_TRY(terrain_entities_mut(session, frame));
  const GradingResult graded =
      QM_TRY(grade_pads(*terrain, pads, GradeOptions{.spacing = std::nullopt, .batter = batter}));
  // An owner without a definition gets no record, but its volumes are still returned.
  QM_TRY(record_terrain_grading(session, frame, label, graded.cut, graded.fill));
  return GradedVolumes{.cut = graded.cut, .fill = graded.fill};
}

}  // namespace qm
