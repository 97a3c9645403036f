#include "model/garden/plant_counts.h"

#include <unordered_map>
#include <vector>

#include "base/numeric.h"
#include "model/core/instance_path.h"

namespace qm {
namespace {

/// How often each definition is placed, from the root down. Rather than walking every placement, each container's
/// own count is handed to what it holds, layer by layer down to the deepest nesting a walk goes.
std::unordered_map<DefinitionId, std::uint64_t> placements(const Model& model) {
  std::unordered_map<DefinitionId, std::uint64_t> total;
  std::unordered_map<DefinitionId, std::uint64_t> layer;
  const auto hand_down = [&](const Entities& entities, std::uint64_t times,
                             std::unordered_map<DefinitionId, std::uint64_t>& next) {
    for (const auto& [id, instance] : entities.instances) {
      if (!model.definitions.contains(instance.definition)) continue;
      next[instance.definition] = saturating_add(next[instance.definition], times);
    }
  };
  hand_down(model.root, 1, layer);
  for (int depth = 1; !layer.empty() && depth <= kMaxNestingDepth; ++depth) {
    std::unordered_map<DefinitionId, std::uint64_t> next;
    for (const auto& [id, times] : layer) {
      total[id] = saturating_add(total[id], times);
      hand_down(model.definitions.at(id).entities, times, next);
    }
    layer = std::move(next);
  }
  return total;
}

}  // namespace

std::map<DefinitionId, std::uint64_t> count_plants_by_definition(const Model& model) {
  std::map<DefinitionId, std::uint64_t> counts;
  for (const auto& [id, times] : placements(model)) {
    if (model.definitions.at(id).plant) counts[id] = times;
  }
  return counts;
}

std::uint64_t count_plant_instances(const Model& model) {
  std::uint64_t total = 0;
  for (const auto& [id, times] : count_plants_by_definition(model)) total = saturating_add(total, times);
  return total;
}

}  // namespace qm
