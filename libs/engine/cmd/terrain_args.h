#pragma once

#include <string_view>

#include "engine/args.h"
#include "engine/editing/terrain_frame.h"

namespace qm {

/// The terrain that a command names under `key`, or the open group, or the one selected group.
EngineResult<TerrainFrame> resolve_terrain_arg(const Session& session, const Args& args, std::string_view key);

/// The terrain a garden command works on: the group named by `terrain`, else the open group, else the terrain group
/// below an open-context point.
EngineResult<TerrainFrame> find_terrain_below(const Session& session, const Args& args, const Vec3& point);

}  // namespace qm
