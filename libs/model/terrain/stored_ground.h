#pragma once

#include <optional>

#include "model/core/ground.h"
#include "model/core/model.h"
#include "model/core/model_error.h"
#include "model/terrain/terrain_mesh.h"

namespace qm {

/// Keeps the terrain's shape in the model while the garden is shown flat; none clears it.
ModelResult<> set_ground(Model& model, std::optional<Ground> ground);

/// The mesh's points and triangles, as the model keeps them.
Ground ground_from_mesh(const TerrainMesh& mesh);

/// The stored ground as a mesh whose triangles have no source faces.
ModelResult<TerrainMesh> mesh_from_ground(const Ground& ground);

}  // namespace qm
