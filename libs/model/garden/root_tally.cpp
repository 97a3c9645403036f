#include "model/garden/root_tally.h"

namespace qm {
namespace {

std::size_t count_of(const std::map<TagId, std::size_t>& counts, TagId tag) {
  const auto found = counts.find(tag);
  return found == counts.end() ? 0 : found->second;
}

/// Counts drop to nothing as they rose, so that a tag that nothing carries is not listed.
void count_tag(std::map<TagId, std::size_t>& counts, TagId tag, bool added) {
  if (added) {
    ++counts[tag];
  } else if (const auto found = counts.find(tag); found != counts.end() && --found->second == 0) {
    counts.erase(found);
  }
}

/// Calls `count(record, added)` for each record of `now` that `before` lacks or holds otherwise, and for each that
/// `before` holds otherwise or alone: all of `now` when there is no `before`.
template <class Store, class Count>
void count_changes(const Store& now, const Store* before, Count count) {
  if (!before) {
    for (const auto& [id, record] : now) count(id, record, true);
    return;
  }
  now.for_each_change(*before, [&](auto id, const auto* was, const auto* is) {
    if (was) count(id, *was, false);
    if (is) count(id, *is, true);
  });
}

}  // namespace

void RootTally::update(const Model& model) {
  const Entities& root = model.root;
  count_changes(root.edges, read_ ? &edges_ : nullptr,
                [&](EdgeId, const Edge& edge, bool added) { count_tag(tags_, edge.attrs.tag, added); });
  count_changes(root.faces, read_ ? &faces_ : nullptr,
                [&](FaceId, const Face& face, bool added) { count_tag(tags_, face.attrs.tag, added); });
  count_changes(
      root.instances, read_ ? &root_instances_ : nullptr,
      [&](InstanceId id, const ComponentInstance& instance, bool added) { count_instance(id, instance, added); });
  edges_ = root.edges;
  faces_ = root.faces;
  root_instances_ = root.instances;
  read_ = true;
}

std::size_t RootTally::instances_tagged(TagId tag) const { return count_of(instance_tags_, tag); }

std::size_t RootTally::tagged(TagId tag) const { return count_of(tags_, tag); }

void RootTally::count_instance(InstanceId id, const ComponentInstance& instance, bool added) {
  count_tag(tags_, instance.tag, added);
  count_tag(instance_tags_, instance.tag, added);
  if (added) {
    instances_[instance.definition].insert(id);
  } else if (const auto found = instances_.find(instance.definition); found != instances_.end()) {
    found->second.erase(id);
    if (found->second.empty()) instances_.erase(found);
  }
}

RootTally root_tally(const Model& model) {
  RootTally tally;
  tally.update(model);
  return tally;
}

}  // namespace qm
