#pragma once

#include <string_view>
#include <vector>

#include "engine/args.h"
#include "engine/editing/terrain_frame.h"
#include "engine/error.h"
#include "model/core/garden_info.h"
#include "model/core/ids.h"
#include "model/plan/plan_path.h"
#include "model/terrain/terrain_mesh.h"

namespace qm {

/// An outline to build on, in open-context coordinates, with its holes.
struct OutlineInput {
  std::vector<Vec3> outline;
  std::vector<std::vector<Vec3>> holes;
};

/// A path drawn over a terrain, in the terrain's own frame.
struct PathOnTerrain {
  TerrainFrame frame;
  /// The terrain's faces within `reach` of the path.
  TerrainMesh mesh;
  PlanPath path;
  double start_height = 0;  ///< Of the ground under the path's first point.
  double end_height = 0;
};

/// `path`, over the terrain named by `terrain` or found below its middle, with the ground within `reach` (inches of
/// the terrain's frame) of it. Both ends must lie over the terrain.
EngineResult<PathOnTerrain> path_over_terrain(const Session& session, const Args& args, double reach);

/// `outline` (with `holes`), else the face named by `face`, else the one selected face, holes and all.
EngineResult<OutlineInput> arg_outline_or_face(const Session& session, const Args& args);

/// The material named under `key`, or `fallback`: the model's of that exact name, else the library's of that name in
/// any case, which is added unless the model already has it.
EngineResult<MaterialId> lookup_material_arg(Session& session, const Args& args, std::string_view key,
                                             std::string_view fallback);

/// Lays a garden area of `type` on the terrain below its outline and answers with its measures.
CommandResult build_garden_area(Session& session, const Args& args, AreaType type);

}  // namespace qm
