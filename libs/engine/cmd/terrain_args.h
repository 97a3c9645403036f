#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "engine/args.h"
#include "engine/editing/terrain_frame.h"

namespace qm {

/// The terrain that a command names under `key`, or the open group, or the one selected group.
EngineResult<TerrainFrame> resolve_terrain_arg(const Session& session, const Args& args, std::string_view key);

/// The mean of the points, below which a garden command looks for its terrain; the origin for none.
Vec3 middle_of(std::span<const Vec3> points);

/// The terrain a garden command works on: the group named by `terrain`, else the open group, else the terrain group
/// below an open-context point.
EngineResult<TerrainFrame> find_terrain_below(const Session& session, const Args& args, const Vec3& point);

/// A slope ratio under `key`, like 2 or "1:2", with `example` as the form the error shows; `fallback` when absent or
/// null.
EngineResult<double> arg_slope_ratio(const Args& args, std::string_view key, double fallback, std::string_view example);

/// `length`, which must be finite and more than 0.001 in, as given under `key`.
EngineResult<double> arg_positive(const Args& args, std::string_view key, double length);

/// The positive length under `key`, or `fallback`, in the terrain's frame as it lies.
EngineResult<double> arg_local_positive(const Args& args, const TerrainFrame& frame, std::string_view key,
                                        double fallback, Lying lying);

/// The batter back to the existing ground: `batter`, 2 by default.
EngineResult<double> arg_batter(const Args& args);

/// The sample spacing of a grading, `spacing` carried into the terrain's frame; none leaves it to the grading.
EngineResult<std::optional<double>> grade_spacing(const Args& args, const TerrainFrame& frame);

}  // namespace qm
