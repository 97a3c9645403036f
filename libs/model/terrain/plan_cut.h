#pragma once

#include <span>
#include <vector>

#include "geom/segment.h"
#include "model/core/entities.h"

// Cutting terrain faces along lines laid on them, worked out in plan on each face's own outline. The ground is a height
// field, so a corner or side of another face plays no part however near it comes in space: steep faces that fold
// within the tolerance of each other in plan cannot be taken for one another.

namespace qm {

/// Cuts each non-vertical face along the pieces that lie in its plane and over it, splitting the sides that they end
/// on; the parts of a face keep its plane, attributes and facing. What of a piece divides no face is left out. For use
/// inside an edit. Gives the edges it made, ascending.
ModelResult<std::vector<EdgeId>> cut_faces_in_plan(Entities& entities, std::span<const Segment> pieces);

}  // namespace qm
