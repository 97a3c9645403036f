#pragma once

#include <set>

#include "base/function_ref.h"
#include "model/core/entities.h"
#include "model/core/entity_set.h"

namespace qm {

/// The edges and faces that hang together with `seed` through shared vertices and through the loops of one face (a
/// ring holds its hole's rim). An instance gives only itself.
EntitySet connected_selection(const Entities& entities, EntityId seed);

/// The faces that are reached from `start` across shared edges, through those that pass `wanted`; `start` among them.
std::set<FaceId> connected_faces(const Entities& entities, FaceId start, FunctionRef<bool(const Face&)> wanted);

/// The set's own edges and those of its faces.
std::set<EdgeId> selection_edges(const EntitySet& set, const Entities& entities);

}  // namespace qm
