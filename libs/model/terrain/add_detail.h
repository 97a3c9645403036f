#pragma once

#include <span>
#include <vector>

#include "geom/vec.h"
#include "model/core/entities.h"

// Making a terrain finer where it needs points. Both are edits of the terrain's container, in its own frame.

namespace qm {

/// Splits each triangle of the faces into four, and the triangles across their sides to match. Gives the new faces.
ModelResult<std::vector<FaceId>> add_terrain_detail(Entities& entities, std::span<const FaceId> faces);

/// Puts a vertex into the surface under a plan point, `dz` above it, and gives it: a vertex within 0.001 in plan is
/// raised instead, and a side within 0.001 is split.
ModelResult<VertexId> insert_terrain_vertex(Entities& entities, const Vec3& point, double dz);

}  // namespace qm
