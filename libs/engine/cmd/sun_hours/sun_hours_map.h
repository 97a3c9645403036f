#pragma once

#include <cstdint>
#include <span>
#include <string_view>

#include "base/bytes.h"
#include "engine/cmd/analysis_day.h"
#include "engine/cmd/sun_hours/sun_hours_grid.h"
#include "engine/error.h"
#include "model/core/ids.h"
#include "model/terrain/terrain_mesh.h"

// The map that a sun-hours measurement leaves in the model: a thin surface over the measured ground on the tag
// "Sun hours", textured with one pixel for each cell.
namespace qm {

struct Session;

/// The surface over the grid, 0.12 m above the highest measured ground near each of its points, in inches from the
/// grid's corner; its edges are soft and smooth.
EngineResult<TerrainMesh> sun_hours_surface(const SunHoursGrid& grid, std::span<const std::uint64_t> measured);

/// Replaces any earlier map with a group of `surface` at the grid's corner, painted with the map's PNG, and records
/// the days and the mean hours on its definition. Gives the new root instance.
EngineResult<InstanceId> build_sun_hours_map(Session& session, Bytes png, const SunHoursGrid& grid, double mean_hours,
                                             const TerrainMesh& surface, const AnalysisDay& days);

}  // namespace qm
