/*
 * Keeps, for each placed definition, its holders and an upper bound on its nesting. The
 * constructor takes exact figures from a NestingGauge; after that, add_instance raises the bounds
 * of the holder and, through grow, of whatever holds it in turn.
 */
#include "model/core/placement_graph.h"

#include <algorithm>

#include "base/check.h"

namespace qm {

PlacementGraph::PlacementGraph(const Model& model) {
  NestingGauge gauge(model);
  root_placements_ = gauge.measure_root().value().placements;
  for_each_container(model, [&](Owner owner, const Entities& entities) {
    if (owner.definition) nodes_[*owner.definition].bound = gauge.measure(*owner.definition).value();
    for (const auto& [id, instance] : entities.instances) ++nodes_[instance.definition].holders[owner];
  });
}

bool PlacementGraph::add_instance(Owner holder, DefinitionId placed) {
  Node& node = nodes_[placed];
  ++node.holders[holder];
  // If `placed` has depth 2 and 3 placements, the holder needs a depth of at least 3 and gains 4
  // placements.
  return grow(holder, node.bound.depth + 1, node.bound.placements + 1);
}

void PlacementGraph::remove_instance(Owner holder, DefinitionId placed) {
  auto& holders = nodes_[placed].holders;
  const auto entry = holders.find(holder);
  QM_CHECK(entry != holders.end());
  // Bounds stay as they were; an entry that reaches zero must go, because remove_definition takes
  // any entry as a placement.
  if (--entry->second == 0) holders.erase(entry);
}

bool PlacementGraph::remove_definition(DefinitionId id) {
  // The node is taken out even when the answer is false; an unknown id gives true.
  const auto removed = nodes_.extract(id);
  return !removed || removed.mapped().holders.empty();
}

bool PlacementGraph::grow(Owner owner, int depth, std::uint64_t more_placements) {
  if (owner.is_root()) return (root_placements_ += more_placements) <= kMaxPlacements;
  Node& node = nodes_[*owner.definition];
  node.bound = {std::max(node.bound.depth, depth), node.bound.placements + more_placements};
  if (node.bound.depth > kMaxNestingDepth || node.bound.placements > kMaxPlacements) return false;
  // The depth passed on rises with each step, so a cycle runs into the depth limit and the
  // recursion ends.
  for (const auto& [holder, count] : node.holders) {
    if (!grow(holder, node.bound.depth + 1, more_placements * count)) return false;
  }
  return true;
}

}  // namespace qm
