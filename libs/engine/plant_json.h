#pragma once

#include <vector>

#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/garden/planting_list.h"

// The JSON forms of species, of placed plants and of the planting list. Sizes are metres.
namespace qm {

struct Model;

/// A species of the library, with its planting size.
Json plant_json(const PlantRecord& species);

/// A plant definition at the model's garden time; null when it is no plant of the library.
Json plant_info_json(const Model& model, DefinitionId definition);

/// The rows of the planting list.
Json plant_rows_json(const std::vector<PlantScheduleRow>& rows);

}  // namespace qm
