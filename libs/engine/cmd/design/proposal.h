#pragma once

#include <optional>
#include <string>
#include <vector>

#include "engine/cmd/design/plan.h"
#include "engine/cmd/design/site.h"
#include "engine/error.h"
#include "json/fwd.h"

// Making a design proposal: its plan built into one group with its tag and scene, and what it keeps beside it.
namespace qm {
class Args;
struct Model;
struct Session;
}  // namespace qm

namespace qm::design {

/// A plan text is kept in at most this many pieces of at most `kPlanPieceBytes`.
inline constexpr std::size_t kMaxPlanPieces = 64;
inline constexpr std::size_t kPlanPieceBytes = 60'000;

CommandResult garden_design(Session& session, const Args& args);

/// "Design: Modern", or with the first free number after it.
std::string unique_proposal_name(const Model& model, DesignStyle style);

/// The plan as it is kept: compact JSON, sorted keys, fractions to three decimals.
std::string plan_text(const Plan& plan);

/// The text in pieces cut at character boundaries; none when it needs more than `kMaxPlanPieces`.
std::optional<std::vector<std::string>> plan_pieces(const std::string& text);

/// The plan kept with a proposal's group definition; none when it is missing or does not read.
std::optional<Plan> stored_plan(const Model& model, DefinitionId definition);

/// The site frame kept with a proposal, none for a proposal made before it was kept.
std::optional<SiteFrame> stored_site_frame(const Model& model, DefinitionId definition);

/// The figures object of a proposal.
Json proposal_figures(const DesignSite& site, const Plan& plan, const std::vector<std::string>& notes,
                      std::uint64_t plants, const std::optional<std::string>& explanation, const Json& price_overrides);

/// The sketch object of a proposal, in metres of the model's own plan.
Json proposal_sketch(const DesignSite& site, const Plan& plan);

}  // namespace qm::design
