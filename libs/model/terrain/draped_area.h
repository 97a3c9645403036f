#pragma once

#include <span>
#include <vector>

#include "geom/vec.h"
#include "model/core/entity_records.h"
#include "model/core/model_error.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/terrain_mesh.h"

// Areas laid on a terrain: outlines drawn by a user cleaned into plan rings, and surfaces that follow the ground.

namespace qm {

inline constexpr std::size_t kMaxOutlinePoints = 10'000;

/// The outline without repeated points or its closing point, wound as asked; refused when it has no area in plan.
ModelResult<PlanRing> plan_outline(std::span<const Vec2> points, bool counter_clockwise);

/// The surface of an outline with holes lying `offset` above the terrain, its triangles cut along the terrain's, each
/// with `attrs`. A hole that is not a ring is left out; an outline not wholly over the terrain is refused.
ModelResult<TerrainMesh> area_on_terrain(const TerrainMesh& terrain, std::span<const Vec2> outline,
                                         std::span<const PlanRing> holes, double offset, const FaceAttrs& attrs);

}  // namespace qm
