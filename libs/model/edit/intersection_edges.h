#pragma once

#include <span>
#include <vector>

#include "geom/segment.h"
#include "model/core/entities.h"

namespace qm {

/// Adds the segments as edges, all in one edit, and then splits and closes faces along them. Segments without length
/// are passed over. Returns the new edges, the pieces of split ones among them, in ascending order.
ModelResult<std::vector<EdgeId>> add_intersection_edges(Entities& entities, std::span<const Segment> segments);

}  // namespace qm
