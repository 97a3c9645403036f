#pragma once

#include <cstdint>
#include <map>

#include "model/components/placement_tally.h"
#include "model/core/model.h"

// How many plants the model holds, counting each placement of the groups and components they are in, hidden or not.
namespace qm {

/// For each plant definition that is placed, how many times the whole model places it. `tally` has read `model`.
std::map<DefinitionId, std::uint64_t> count_plants_by_definition(const Model& model, const PlacementTally& tally);
std::map<DefinitionId, std::uint64_t> count_plants_by_definition(const Model& model);

/// All plants of the model.
std::uint64_t count_plant_instances(const Model& model, const PlacementTally& tally);
std::uint64_t count_plant_instances(const Model& model);

}  // namespace qm
