#pragma once

#include <string_view>
#include <utility>

#include "engine/editing/terrain_frame.h"
#include "engine/error.h"
#include "geom/aabb.h"
#include "model/core/garden_info.h"
#include "model/core/ids.h"
#include "model/terrain/terrain_mesh.h"

// Garden elements as groups laid with their terrain: the element's coordinates are the terrain's own.

namespace qm {

struct Session;

struct HardscapeElement {
  InstanceId instance;
  DefinitionId definition;
};

/// The library material and the build-up thickness (inches) of a new area of a type, where its caller gives none.
struct AreaDefaults {
  std::string_view material;
  double thickness = 0;
};

AreaDefaults area_defaults(AreaType type);

/// The width of new steps and ramps and the thickness of a new retaining wall (inches), where the caller gives none.
inline constexpr double kDefaultStepsWidth = 47.24409448818898;     // 1.2 m
inline constexpr double kDefaultWallThickness = 7.874015748031496;  // 200 mm

/// The depth (inches) that a new pond of the kind is dug to, where its caller gives none.
double default_pond_depth(PondKind kind);

/// A surface's lift of `lift` above the ground (inches of the open context) in the terrain's frame, never less than
/// 0.002 so that what is laid on the ground never sinks into it.
double lift_in_frame(const TerrainFrame& frame, double lift);

/// A group named `name` of the mesh's faces with its garden information, placed in the open context as the terrain is.
EngineResult<HardscapeElement> build_hardscape_element(Session& session, const TerrainFrame& frame,
                                                       std::string_view name, const TerrainMesh& mesh,
                                                       const GardenInfo& info);

/// A group named `name` of the mesh's faces inside the element, placed as it is.
EngineResult<> add_element_part(Session& session, DefinitionId element, std::string_view name, const TerrainMesh& mesh);

/// The terrain's faces whose bounds meet a plan box of its own frame, ascending, as one mesh in that frame.
EngineResult<TerrainMesh> terrain_mesh_of_frame(const Session& session, const TerrainFrame& frame, const Aabb2& reach);

/// Appends the other mesh's points, triangles, polygons and sides.
EngineResult<> append_terrain_mesh(TerrainMesh& into, const TerrainMesh& from);

}  // namespace qm
