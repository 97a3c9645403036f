#pragma once

#include <unordered_map>

#include "geom/aabb.h"
#include "model/core/model.h"
#include "model/core/walk.h"

namespace qm {

/// Measures many instances of a model that does not change meanwhile, each definition only once.
class InstanceBoxes {
 public:
  explicit InstanceBoxes(const Model& model) : model_(model) {}

  /// The box around the placed box of all that the instance holds, in the coordinates of its container.
  Aabb of(const ComponentInstance& instance) {
    const auto [entry, is_new] = definition_boxes_.try_emplace(instance.definition);
    if (is_new) entry->second = model_bounds(model_, TreeScope{Owner{instance.definition}});
    return aabb_transform(entry->second, instance.transform);
  }

 private:
  const Model& model_;
  std::unordered_map<DefinitionId, Aabb> definition_boxes_;
};

}  // namespace qm
