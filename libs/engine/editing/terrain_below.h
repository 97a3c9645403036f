#pragma once

#include <optional>
#include <string_view>

#include "engine/editing/terrain_frame.h"
#include "engine/error.h"
#include "geom/ray.h"
#include "geom/vec.h"
#include "infer/pick.h"
#include "model/core/ids.h"

// Finding the terrain under a point of the garden, and keeping on it what the earthworks moved.

namespace qm {

struct Session;

/// The terrain group straight below an open-context point. Plants and garden elements lying on the ground are passed
/// through; a group that is a terrain by the garden's rule (on tag Terrain, named "Terrain…", or holding gradings)
/// wins over any other plain group, which is taken only when no terrain lies below it.
std::optional<TerrainFrame> terrain_group_below(const Session& session, const Vec3& point);

/// Where a pick ray meets the terrain that the garden commands take, seen through what stands on it: the faces of the
/// open group, which is the terrain, or else the terrain group by the rule above. None when the ray meets no ground.
std::optional<PickHit> terrain_along(const Session& session, const Ray& ray);

/// Records on the terrain's definition the cut and fill of one piece of work, in cubic inches of its own frame.
/// Nothing is kept for a terrain that lies loose at the top level.
EngineResult<> record_terrain_grading(Session& session, const TerrainFrame& frame, std::string_view label, double cut,
                                      double fill);

}  // namespace qm
