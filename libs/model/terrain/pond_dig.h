#pragma once

#include <optional>

#include "model/core/entities.h"
#include "model/terrain/pad_grading.h"
#include "model/terrain/pond_spec.h"
#include "model/terrain/solid_band.h"
#include "model/terrain/terrain_mesh.h"

// A pond or a pool dug into the terrain faces of a container, in its own frame, with the meshes of its parts.

namespace qm {

struct PondResult {
  GradingResult grading;
  /// The water's surface, flat at the water level inside the waterline.
  TerrainMesh water;
  /// A pool's floor inside its walls, or a pond's liner over its whole outline.
  TerrainMesh floor;
  std::optional<TerrainMesh> walls;
  /// The walls' inner face above the floor or the ground, along their centre line; empty for a natural pond.
  FaceStrip wall_face;
  std::optional<TerrainMesh> coping;
  double rim_level = 0;
  double water_level = 0;
  double water_volume = 0;
  double water_area = 0;
  double liner_area = 0;
  double coping_length = 0;
};

/// Digs the basin as one grading of the container and builds the parts, which are left for the caller to add.
ModelResult<PondResult> pond_dig(Entities& entities, const PondSpec& spec);

}  // namespace qm
