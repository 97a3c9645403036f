#pragma once

#include <cstddef>
#include <map>
#include <set>

#include "model/core/model.h"

namespace qm {

/// A tally of the model's root: its instances of each definition, and how many of its edges, faces and instances carry
/// each tag, kept from the model it read last: reading the next one costs what changed between the two, so that the
/// garden's checklist can be told after every edit without walking the root.
class RootTally {
 public:
  /// Reads all of the root the first time, and afterwards only what differs from the root read before.
  void update(const Model& model);

  /// The root's instances of each definition that it places.
  const std::map<DefinitionId, std::set<InstanceId>>& instances() const { return instances_; }

  /// How many root instances carry `tag`.
  std::size_t instances_tagged(TagId tag) const;

  /// How many root edges, faces and instances carry `tag`.
  std::size_t tagged(TagId tag) const;

 private:
  void count_instance(InstanceId id, const ComponentInstance& instance, bool added);

  // The stores read last, which share all that did not change since with the model's own.
  bool read_ = false;
  decltype(Entities::edges) edges_;
  decltype(Entities::faces) faces_;
  decltype(Entities::instances) root_instances_;
  std::map<DefinitionId, std::set<InstanceId>> instances_;
  std::map<TagId, std::size_t> instance_tags_;
  std::map<TagId, std::size_t> tags_;
};

/// The same as `RootTally`, read once from `model`.
RootTally root_tally(const Model& model);

}  // namespace qm
