#pragma once

#include <array>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/args.h"
#include "engine/error.h"
#include "geom/vec.h"
#include "model/core/ids.h"

// Which part of the plan a garden analysis covers, and on which days.
namespace qm {

struct Model;
struct Session;

/// How close two ends must be to join, in inches.
inline constexpr double kOutlineJoinTolerance = 0.001;
/// A boundary that has not closed after this many points is given up.
inline constexpr std::size_t kMaxOutlineRingPoints = 100'000;

/// The edges of the plot boundary group and all within it, in world plan inches.
std::vector<std::array<Vec2, 2>> plot_boundary_segments(const Model& model, InstanceId boundary);

/// Joins plan segments end to end into a closed ring, starting with the first and always taking the first remaining
/// segment that continues it; none when they do not close into at least three points.
std::optional<std::vector<Vec2>> chain_plan_ring(std::span<const std::array<Vec2, 2>> segments);

/// The plan outline, in world inches, that a command of the garden works on: the `outline` it was given, else the
/// plot boundary, else the extent of the zones, else that of the visible terrains, else that of the visible model.
EngineResult<std::vector<Vec2>> garden_outline(std::string_view command, const Session& session, const Args& args);

}  // namespace qm
