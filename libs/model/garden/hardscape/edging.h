#pragma once

#include <span>

#include "model/core/entity_records.h"
#include "model/core/garden_info.h"
#include "model/terrain/terrain_index.h"
#include "model/terrain/terrain_mesh.h"

namespace qm {

/// A closed solid band round an area's outline, set into the ground below the area's surface (`offset` above the
/// terrain) and standing a little proud of it, as the kind is made.
ModelResult<TerrainMesh> edging_along(const TerrainIndex& terrain, std::span<const Vec2> outline, Edging kind,
                                      const FaceAttrs& attrs, double offset);

}  // namespace qm
