#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/cmd/design/plan.h"
#include "engine/cmd/design/site.h"
#include "engine/error.h"
#include "json/fwd.h"

// Building a plan with the garden commands. Each command runs as a step of its own within the design command's step:
// one that fails is rolled back whole and becomes a note, and the design stays one undo step.
namespace qm {
struct Model;
struct Session;
}  // namespace qm

namespace qm::design {

/// The model point [x, y, z] in inches of a site point, z on the site's ground (0 off the grid).
Json site_point_json(const DesignSite& site, Vec2 point);

/// The lowest measured ground under the box, in metres, sampled every 0.5 m from its lower corner, at most 10,000
/// samples a side; 0 where nothing was measured.
double lowest_ground(const DesignSite& site, const Aabb2& box);

/// The instances at the root, in ascending id: what was there before something is built.
std::vector<InstanceId> root_instance_ids(const Model& model);

/// Runs one garden command; a failure leaves nothing of it behind.
CommandResult run_garden_command(Session& session, std::string_view command, const Json& args);

enum class ApplyForm {
  Proposal,  ///< Water is drawn as water areas; everything is gathered into the proposal's group after.
  Use,       ///< Water is dug into the terrain.
};

/// Builds the plan's elements and planting; what cannot be built becomes a note. Fails only when a building cannot
/// be placed.
EngineResult<> apply_plan(Session& session, const DesignSite& site, const Plan& plan, ApplyForm form,
                          std::vector<std::string>& notes, std::uint64_t& plants);

/// Grades the pads and builds the walls and steps; what cannot be built becomes a note.
void build_earthworks(Session& session, const DesignSite& site, const Plan& plan, std::vector<std::string>& notes);

}  // namespace qm::design
