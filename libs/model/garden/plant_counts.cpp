/*
 * Counts how often the model places each plant definition, with nested placements multiplied out.
 * The private pass works on all definitions, and the public functions then keep the plants and add
 * them up. Counts stop at the largest 64-bit value instead of wrapping round.
 */
#include "model/garden/plant_counts.h"

#include <unordered_map>

#include "base/numeric.h"
#include "model/core/instance_path.h"

namespace qm {
namespace {

/// How often each definition is placed, from the root down. Rather than walking every placement, each container's
/// own count is handed to what it holds, layer by layer down to the deepest nesting a walk goes.
std::unordered_map<DefinitionId, std::uint64_t> placements(const Model& model, const PlacementTally& tally) {
  std::unordered_map<DefinitionId, std::uint64_t> total;
  std::unordered_map<DefinitionId, std::uint64_t> layer;
  const auto hand_down = [&](Owner holder, std::uint64_t times, std::unordered_map<DefinitionId, std::uint64_t>& next) {
    for (const auto& [placed, count] : tally.held_by(holder)) {
      // Skipping ids without a definition also keeps the lookup with `at` in
      // count_plants_by_definition from throwing.
      if (!model.definitions.contains(placed)) continue;
      next[placed] = saturating_add(next[placed], saturating_mul(times, std::uint64_t{count}));
    }
  };
  hand_down(Owner::root(), 1, layer);
  // The depth limit ends the loop even if definitions hold each other. If the root places A 3
  // times and B once, and A holds B twice, the layers give B 1 and then 6, so 7 in total.
  for (int depth = 1; !layer.empty() && depth <= kMaxNestingDepth; ++depth) {
    std::unordered_map<DefinitionId, std::uint64_t> next;
    for (const auto& [id, times] : layer) {
      total[id] = saturating_add(total[id], times);
      hand_down(Owner{id}, times, next);
    }
    layer = std::move(next);
  }
  return total;
}

}  // namespace

std::map<DefinitionId, std::uint64_t> count_plants_by_definition(const Model& model, const PlacementTally& tally) {
  // The ordered map gives callers id order, which the unordered totals lack.
  std::map<DefinitionId, std::uint64_t> counts;
  for (const auto& [id, times] : placements(model, tally)) {
    if (model.definitions.at(id).plant) counts[id] = times;
  }
  return counts;
}

std::map<DefinitionId, std::uint64_t> count_plants_by_definition(const Model& model) {
  // Reads the whole model for this one call; a caller with an up-to-date tally uses the other
  // overload.
  PlacementTally tally;
  tally.update(model);
  return count_plants_by_definition(model, tally);
}

std::uint64_t count_plant_instances(const Model& model, const PlacementTally& tally) {
  std::uint64_t total = 0;
  for (const auto& [id, times] : count_plants_by_definition(model, tally)) total = saturating_add(total, times);
  return total;
}

std::uint64_t count_plant_instances(const Model& model) {
  PlacementTally tally;
  tally.update(model);
  return count_plant_instances(model, tally);
}

}  // namespace qm
