#pragma once

#include "model/core/entities.h"
#include "model/core/entity_set.h"

namespace qm {

/// The edges and faces that hang together with `seed` through shared vertices. An instance gives only itself.
EntitySet connected_selection(const Entities& entities, EntityId seed);

}  // namespace qm
