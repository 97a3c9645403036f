#pragma once

#include <cstddef>

#include "geom/vec.h"
#include "model/core/entities.h"

namespace qm {

/// Raises (or lowers) the terrain around a plan point into a smooth hill: points at the centre move by `height`,
/// those at `radius` or beyond not at all. Gives the number of points moved.
ModelResult<std::size_t> smoove_terrain(Entities& entities, const Vec3& centre, double radius, double height);

}  // namespace qm
