/*
 * Keeps two running counts, per container and over the whole model, by comparing each model with
 * copies of the one read before. Every change passes through count, which adjusts both together,
 * so they agree. Until the first update both are empty and the queries report nothing.
 */
#include "model/components/placement_tally.h"

namespace qm {

void PlacementTally::update(const Model& model) {
  if (!read_) {
    count_all(Owner::root(), model.root.instances, true);
    for (const auto& [id, definition] : model.definitions) count_all(Owner{id}, definition.entities.instances, true);
    read_ = true;
  } else {
    count_changes(Owner::root(), model.root.instances, root_);
    model.definitions.all_changes_since(
        definitions_, [&](DefinitionId id, const ComponentDefinition* before, const ComponentDefinition* now) {
          if (before && now) {
            count_changes(Owner{id}, now->entities.instances, before->entities.instances);
          } else if (before) {
            count_all(Owner{id}, before->entities.instances, false);
          } else {
            count_all(Owner{id}, now->entities.instances, true);
          }
          return true;
        });
  }
  // These copies are what the next call compares with. If they were left stale, the same changes
  // would be counted again.
  root_ = model.root.instances;
  definitions_ = model.definitions;
}

// The reference is good until the next update, which may erase the container's entry.
const PlacementTally::Counts& PlacementTally::held_by(Owner owner) const {
  static const Counts none;
  const auto found = held_.find(owner);
  return found == held_.end() ? none : found->second;
}

std::size_t PlacementTally::placements(DefinitionId id) const {
  const auto found = placements_.find(id);
  return found == placements_.end() ? 0 : found->second;
}

void PlacementTally::count(Owner owner, DefinitionId placed, bool added) {
  // Counts drop to nothing as they rose, so that a container or definition that holds none is not listed.
  const auto step = [&](auto& counts, const auto& key) {
    if (added) {
      ++counts[key];
    } else if (const auto found = counts.find(key); found != counts.end() && --found->second == 0) {
      counts.erase(found);
    }
  };
  // This makes an entry even for a removal, hence the check for an empty one below.
  Counts& held = held_[owner];
  step(held, placed);
  if (held.empty()) held_.erase(owner);
  step(placements_, placed);
}

void PlacementTally::count_all(Owner owner, const Instances& instances, bool added) {
  for (const auto& [id, instance] : instances) count(owner, instance.definition, added);
}

void PlacementTally::count_changes(Owner owner, const Instances& now, const Instances& before) {
  now.for_each_change(before, [&](InstanceId, const ComponentInstance* was, const ComponentInstance* is) {
    // A moved or otherwise edited instance leaves the counts alone. One switched to another
    // definition takes one from the old and adds one to the new.
    if (was && is && was->definition == is->definition) return;
    if (was) count(owner, was->definition, false);
    if (is) count(owner, is->definition, true);
  });
}

}  // namespace qm
