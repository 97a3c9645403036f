#pragma once

#include <cstddef>
#include <span>

#include "geom/vec.h"
#include "model/terrain/terrain_mesh.h"

// Edits of the heights of a terrain mesh's points, never of its triangles. They walk the points that triangles use,
// ascending, leave x and y alone and keep heights within ±1e9. Unusable arguments change nothing and give 0.

namespace qm {

/// Sets the points under a plan footprint to `level`, and blends a band `offset` wide around it back into the ground
/// with a smoothstep. Gives the number of points whose height changed.
std::size_t stamp_terrain_points(TerrainMesh& mesh, std::span<const Vec2> footprint, double offset, double level);

/// Raises the points within `radius` in plan of the centre by `amount` times a cosine bell, 1 at the centre and 0 at
/// the radius. Gives the number of points moved.
std::size_t smoove_terrain_points(TerrainMesh& mesh, const Vec3& centre, double radius, double amount);

/// The cosine bell at a distance that is a fraction `t` of the radius.
double smoove_weight(double t);

}  // namespace qm
