#pragma once

#include <cstdint>
#include <set>

#include "geom/vec.h"
#include "model/terrain/terrain_mesh.h"

// Adding points to a terrain mesh while it stays conforming: no point in the middle of another triangle's side. New
// triangles keep the attributes and source face of the one they were cut from, the halves of a split side its edge
// attributes, and every triangle its winding. Points are only appended, so their indices stay valid.

namespace qm {

/// Puts a point into the surface at a plan position, `dz` above it, and gives its index: a corner within 0.001 in plan
/// is raised instead, and a side within 0.001 is split.
ModelResult<std::uint32_t> insert_terrain_point(TerrainMesh& mesh, Vec2 position, double dz);

/// Splits the chosen triangles at the midpoints of their sides, and their neighbours across those sides to match.
/// Gives the number of triangles split.
ModelResult<std::size_t> refine_terrain_triangles(TerrainMesh& mesh, const std::set<std::size_t>& chosen);

}  // namespace qm
