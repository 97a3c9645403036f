#pragma once

#include <string_view>

#include "engine/error.h"

namespace qm {

struct Model;
struct Session;

/// The id of the command that raises the garden onto its relief or lowers it onto a flat plan.
inline constexpr std::string_view kToggleReliefCommand = "toggle_relief";

/// Refuses a command that shapes the real ground while the garden is shown on a flat plan.
Refusal needs_relief_error(const Session& session, std::string_view command);

/// Whether the terrain is shown with its relief, as against on a flat plan.
bool relief_shown(const Model& model);

/// Lowers the terrain on tag Terrain, and what stands on it, onto a flat plan, keeping the real ground; nothing
/// when the plan is flat already.
EngineResult<> flatten_relief(Session& session);

}  // namespace qm
