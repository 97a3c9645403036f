#pragma once

#include "model/core/garden_info.h"
#include "model/core/model.h"

namespace qm {

/// The most gradings a terrain keeps; later ones are added into the first.
inline constexpr std::size_t kMaxGradings = 1'000;

/// Records on a terrain definition the soil that one piece of work moved. A definition that is not yet a terrain
/// becomes one with this grading alone.
ModelResult<> add_grading_record(Model& model, DefinitionId terrain, GradeRecord record);

}  // namespace qm
