#pragma once

#include <span>
#include <vector>

#include "model/core/model.h"

namespace qm {

/// Replaces an instance by its definition's contents, which look as they did and join the geometry around them as
/// drawn lines do. A group's definition goes with its last instance. Returns the edges, faces and instances that now
/// stand for the contents, in ascending order.
ModelResult<std::vector<EntityId>> explode_instance(Model& model, Owner owner, InstanceId id);

/// The same for each instance in turn, in one look at the model. Returns the contents of each.
ModelResult<std::vector<std::vector<EntityId>>> explode_instances(Model& model, Owner owner,
                                                                  std::span<const InstanceId> ids);

}  // namespace qm
