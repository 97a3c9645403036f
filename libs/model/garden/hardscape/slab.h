#pragma once

#include <span>

#include "geom/mat.h"
#include "geom/vec.h"
#include "model/core/model_error.h"
#include "model/terrain/terrain_index.h"
#include "model/terrain/terrain_mesh.h"

// Paved areas as solids, and how long their outlines are along the ground. Inches.

namespace qm {

/// The surface, counter-clockwise from above, made a closed slab `thickness` deep: the surface on top as it is, its
/// copy lowered below, and sides along its border. A thickness of 0.001 or less gives the surface.
ModelResult<TerrainMesh> slab_from_surface(const TerrainMesh& surface, double thickness);

/// The length of a closed plan outline laid on the terrain, sampled at most `spacing` apart; what lies off the
/// terrain is not counted. It is measured where `measured_in` carries the samples.
double draped_outline_length(const TerrainIndex& terrain, std::span<const Vec2> outline, double spacing,
                             const Mat4& measured_in = {});

}  // namespace qm
