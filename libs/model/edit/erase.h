#pragma once

#include <cstddef>
#include <span>

#include "model/core/entities.h"

// Erasing. Each function counts the entities that were there when their turn came, and passes over other ids.

namespace qm {

/// Erases edges as one edit. Two coplanar faces on either side of an edge become one, any other face goes with its
/// edge, and the vertices left bare or in the middle of a straight line go too.
ModelResult<std::size_t> erase_edges(Entities& entities, std::span<const EdgeId> edges);

/// Erases entities of all kinds as one edit: a face leaves its edges, an edge goes as in `erase_edges`, and a vertex
/// takes its edges along. No vertex without an edge is left anywhere in the container.
ModelResult<std::size_t> erase_geometry(Entities& entities, std::span<const EntityId> ids);

}  // namespace qm
