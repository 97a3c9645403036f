#pragma once

#include "geom/mat.h"
#include "model/core/entities.h"
#include "model/core/entity_set.h"

namespace qm {

/// Adds copies of the `chosen` faces, edges and instances of `source` to `target`, through `transform`, and returns
/// them. `source` is a copy of `target` as it was earlier, so the nesting of instances stays as it is. The copies look
/// like their originals, also in a mirror, join the geometry that they meet, and are never locked.
ModelResult<EntitySet> copy_geometry(Entities& target, const Entities& source, const EntitySet& chosen,
                                     const Mat4& transform);

}  // namespace qm
