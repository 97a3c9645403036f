#pragma once

#include <cstddef>

#include "geom/aabb.h"
#include "json/fwd.h"
#include "model/core/ids.h"
#include "model/core/owner.h"

// Instances and definitions as commands report them.
namespace qm {

struct Model;

/// {"min", "max"}; null for an empty box.
Json bounds_json(const Aabb& box);

/// Null when there is no such instance.
Json instance_json(const Model& model, Owner owner, InstanceId id);

/// Null when there is no such definition. This counts its instances in the whole model.
Json definition_json(const Model& model, DefinitionId id);

/// The same for a caller that has counted them, with `placement_counts`.
Json definition_json(const Model& model, DefinitionId id, std::size_t instances);

}  // namespace qm
