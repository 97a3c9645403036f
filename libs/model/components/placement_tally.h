#pragma once

#include <cstddef>
#include <map>
#include <unordered_map>

#include "model/core/model.h"
#include "model/core/owner.h"

namespace qm {

/// How many instances of each definition every container holds, kept from the model it read last: reading the next
/// one costs what changed between the two, so that a window can ask after every edit without walking the model.
class PlacementTally {
 public:
  /// The instances of each definition in one container.
  using Counts = std::map<DefinitionId, std::size_t>;
  using Instances = decltype(Entities::instances);

  /// Reads all of `model` the first time, and afterwards only what differs from the model read before.
  void update(const Model& model);

  /// The instances held directly by `owner`'s container; empty for a container that holds none.
  const Counts& held_by(Owner owner) const;

  /// The instances of `id` in the root and in all definitions, as `placement_counts` counts them.
  std::size_t placements(DefinitionId id) const;

 private:
  void count(Owner owner, DefinitionId placed, bool added);
  void count_all(Owner owner, const Instances& instances, bool added);
  void count_changes(Owner owner, const Instances& now, const Instances& before);

  bool read_ = false;
  Instances root_;
  Definitions definitions_;
  std::map<Owner, Counts> held_;
  std::unordered_map<DefinitionId, std::size_t> placements_;
};

}  // namespace qm
