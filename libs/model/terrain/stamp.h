#pragma once

#include <cstddef>
#include <span>

#include "geom/vec.h"
#include "model/core/entities.h"

namespace qm {

/// Presses a level pad into the terrain: the ground inside the plan footprint (whose z is not used) goes to `level`,
/// and a band `offset` wide around it blends back into the ground. The footprint and the band's rim become edges of
/// the terrain. Gives the number of terrain points whose height was set.
ModelResult<std::size_t> stamp_footprint(Entities& entities, std::span<const Vec3> footprint, double offset,
                                         double level);

}  // namespace qm
