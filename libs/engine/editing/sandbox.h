#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "engine/editing/terrain_frame.h"
#include "geom/segment.h"
#include "model/core/entity_records.h"
#include "model/terrain/terrain_mesh.h"
#include "model/view/units.h"

// The terrain edits that the sandbox commands and tools share. Points and lengths are those of the open context;
// each carries them into the terrain's frame and edits the terrain's container there.

namespace qm {

struct Entities;
struct Session;

/// 10 ft in a model measured in inches or feet, 3 m in a metric one: the default grid spacing and Smoove radius.
double default_terrain_span(LengthUnit unit);

/// 3 ft or 1 m: the default width of the ramp around a stamped footprint.
double default_ramp_width(LengthUnit unit);

/// A new terrain group: what `build_terrain_group` made.
struct TerrainGroup {
  InstanceId instance;
  std::size_t faces = 0;
};

/// Adds the mesh as a group named "Terrain" in the open context, placed by `placement`, and selects it.
EngineResult<TerrainGroup> build_terrain_group(Session& session, const TerrainMesh& mesh, const Mat4& placement);

/// A flat grid group at `origin`, its width along the plan direction of `direction` and its depth to the left.
EngineResult<TerrainGroup> grid_terrain_group(Session& session, const Vec3& origin, const Vec3& direction, double width,
                                              double depth, double spacing);

/// The terrain's container, for writing.
EngineResult<Entities*> terrain_entities_mut(Session& session, const TerrainFrame& frame);

EngineResult<std::size_t> smoove_in_frame(Session& session, const TerrainFrame& frame, const Vec3& centre,
                                          double radius, double height);

/// Presses the outline, set at the pad height `level`, into the terrain with a ramp `offset` wide.
EngineResult<std::size_t> stamp_in_frame(Session& session, const TerrainFrame& frame, std::span<const Vec3> outline,
                                         double offset, double level);

/// The edges among the ids that exist in the open context, as segments; refused with `none` when there are none.
EngineResult<std::vector<Segment>> edge_segments(const Session& session, std::span<const EntityId> ids,
                                                 std::string_view command, std::string_view none);

/// Drapes the segments onto the terrain and gives the terrain's edges along them.
EngineResult<std::vector<EdgeId>> drape_in_frame(Session& session, const TerrainFrame& frame,
                                                 std::span<const Segment> segments);

}  // namespace qm
