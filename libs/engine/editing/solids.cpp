/*
 * Runs the solid tools on instances of the open context and words their outcome. A run checks the
 * operand count, dispatches to a merge or a difference, commits the resulting instances and then
 * turns any problem with the result into a message. The operand check is separate and isn't called
 * by the run, so callers use it on their own.
 */
#include "engine/editing/solids.h"

#include <fmt/core.h>

#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/solids/volume.h"

namespace qm {
namespace {

// The difference modes read `ids[0]` and `ids[1]` unchecked, so exactly two ids must be ensured
// beforehand, as `run_solid_tool` does. Their order is passed on unchanged.
ModelResult<SolidResult> combine_solids(Model& model, Owner owner, SolidMode mode, std::span<const InstanceId> ids) {
  switch (mode) {
    case SolidMode::OuterShell: return solid_merge(model, owner, MergeMode::OuterShell, ids);
    case SolidMode::Intersect: return solid_merge(model, owner, MergeMode::Intersect, ids);
    case SolidMode::Union: return solid_merge(model, owner, MergeMode::Union, ids);
    case SolidMode::Subtract: return solid_difference(model, owner, SolidToolMode::Subtract, ids[0], ids[1]);
    case SolidMode::Trim: return solid_difference(model, owner, SolidToolMode::Trim, ids[0], ids[1]);
    case SolidMode::Split: return solid_difference(model, owner, SolidToolMode::Split, ids[0], ids[1]);
  }
  QM_UNREACHABLE();
}

}  // namespace

std::string_view solid_mode_label(SolidMode mode) {
  switch (mode) {
    case SolidMode::OuterShell: return "Outer Shell";
    case SolidMode::Intersect: return "Intersect";
    case SolidMode::Union: return "Union";
    case SolidMode::Subtract: return "Subtract";
    case SolidMode::Trim: return "Trim";
    case SolidMode::Split: return "Split";
  }
  QM_UNREACHABLE();
}

bool takes_solid_pair(SolidMode mode) {
  // Must agree with the modes that `combine_solids` sends to `solid_difference`; a mode missing
  // here would skip the count check.
  return mode == SolidMode::Subtract || mode == SolidMode::Trim || mode == SolidMode::Split;
}

SolidVerdict solid_operand_check(const Session& session, InstanceId id) {
  const ComponentInstance* instance = instance_by_id(open_entities(session), id);
  // Tested before solidity, so a locked instance that isn't solid is reported as locked.
  if (instance && instance->locked) return SolidVerdict::Locked;
  if (!instance_is_solid(session.model, edit_context(session), id)) return SolidVerdict::NotSolid;
  return session.model.definitions.at(instance->definition).is_group ? SolidVerdict::Group : SolidVerdict::Component;
}

EngineResult<SolidResult> run_solid_tool(Session& session, SolidMode mode, std::span<const InstanceId> operands) {
  if (takes_solid_pair(mode) && operands.size() != 2) return invalid_params(word_of(mode), "needs two solids");
  const SolidResult result = QM_TRY(combine_solids(model_mut(session), edit_context(session), mode, operands));
  commit_change(session, {.instances = {result.results.begin(), result.results.end()}});
  // The operation has succeeded and been committed by now; the message goes to the session as a
  // notice, and the result is still returned.
  if (const auto message = solid_result_message(mode, result)) session.last_error = *message;
  return result;
}

std::optional<std::string> solid_result_message(SolidMode mode, const SolidResult& result) {
  const std::string_view label = solid_mode_label(mode);
  // An issue takes precedence over separation, so a result with both mentions only the issue.
  // Without an issue, a separated Union of two pieces reads "Union: … 2 separate solid groups".
  if (result.issue == SolidIssue::Open) {
    return fmt::format("{}: the result is not closed (geometry at the scale of the tolerance), so it is not a solid",
                       label);
  }
  if (result.issue) return fmt::format("{}: the result touches itself along an edge, so it is not a solid", label);
  if (!result.separated) return std::nullopt;
  return fmt::format("{}: the pieces touch only along an edge, so the result is {} separate solid groups", label,
                     result.results.size());
}

}  // namespace qm
