#pragma once

#include <cstddef>

#include "model/core/entities.h"
#include "model/terrain/mesh_overlay.h"
#include "model/terrain/sculpt_brush.h"
#include "model/terrain/terrain_mesh.h"

namespace qm {

struct SculptResult {
  /// The gathered part of the terrain, refined, before its heights changed.
  TerrainMesh before;
  /// The same with the new heights, as written back.
  TerrainMesh after;
  CutFill volumes;
  /// How many points changed height.
  std::size_t moved = 0;
};

/// Applies one brush stroke to the terrain faces of a container, in its own frame: the triangles under the brush are
/// refined where they are coarse, moved by the brush's weight, and written back in one edit. The border of what is
/// rebuilt never moves.
ModelResult<SculptResult> sculpt_terrain(Entities& entities, const SculptStroke& stroke);

}  // namespace qm
