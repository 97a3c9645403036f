#pragma once

#include <cstddef>
#include <limits>
#include <vector>

#include "geom/vec.h"
#include "model/core/entities.h"

namespace qm {

/// Raises (or lowers) the terrain around a plan point into a smooth hill: points at the centre move by `height`,
/// those at `radius` or beyond not at all. Gives the number of points moved.
ModelResult<std::size_t> smoove_terrain(Entities& entities, const Vec3& centre, double radius, double height);

/// The faces with a corner closer than `radius` in plan to the centre, in the order the spatial index gives them, at
/// most `limit` of them.
std::vector<FaceId> faces_within_plan_radius(const Entities& entities, const Vec3& centre, double radius,
                                             std::size_t limit = std::numeric_limits<std::size_t>::max());

}  // namespace qm
