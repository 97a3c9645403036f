/*
 * Walks instances depth first to find how deep definitions nest and how many instances lie below
 * them. measure answers from known_ where it can; otherwise measure_new marks the definition and
 * measure_contents calls measure for what it places.
 */
#include "model/core/nesting.h"

#include <algorithm>

namespace qm {

ModelResult<Nesting> NestingGauge::measure(DefinitionId id, int level) {
  if (level > kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
  if (const auto known = known_.find(id); known != known_.end()) {
    if (known->second.depth == 0) return fail(ModelError::component_cycle());
    // A known result still depends on where it is placed: at level 3, a depth of 2 reaches level
    // 4.
    if (level + known->second.depth - 1 > kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
    return known->second;
  }
  return measure_new(id, *QM_TRY(entities_of(model_, Owner{id})), level);
}

ModelResult<Nesting> NestingGauge::measure(DefinitionId id, const Entities& entities) {
  return known_.contains(id) ? measure(id, 0) : measure_new(id, entities, 0);
}

ModelResult<Nesting> NestingGauge::measure_new(DefinitionId id, const Entities& entities, int level) {
  if (entities.instances.empty()) return Nesting{};

  known_[id].depth = 0;
  const ModelResult<Nesting> nesting = measure_contents(entities, level + 1);
  if (nesting) {
    known_[id] = *nesting;
  } else {
    // Without this the mark would stay, and a later measure of the same id would report a cycle.
    known_.erase(id);
  }
  return nesting;
}

ModelResult<Nesting> NestingGauge::measure_contents(const Entities& entities, int level) {
  Nesting nesting;
  for (const auto& [id, instance] : entities.instances) {
    const Nesting inner = QM_TRY(measure(instance.definition, level));
    nesting.depth = std::max(nesting.depth, inner.depth + 1);
    // An instance counts itself and all below it: two of a definition with 2 placements add 6.
    nesting.placements = std::min(nesting.placements + inner.placements + 1, kMaxPlacements + 1);
  }
  return nesting;
}

}  // namespace qm
