// The solid tools as commands.

#include "base/check.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/solids.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/id_lists.h"
#include "model/solids/volume.h"

namespace qm {
namespace {

/// The distinct instances to work on, in click order. Of a selection, whatever else it holds is passed over.
EngineResult<std::vector<InstanceId>> read_operands(const Session& session, const Args& args, SolidMode mode) {
  std::vector<InstanceId> operands;
  for (const EntityId& id : QM_TRY(args.ids(session))) {
    const InstanceId* instance = std::get_if<InstanceId>(&id);
    // An id that was named explicitly must fit, so a wrong one is refused; in a selection the same
    // entity is merely skipped.
    if (!instance && args.has("ids")) return args.invalid("{} is not a group or component", id_text(id));
    // Duplicates go before the count is checked, so i3 given twice is one operand and is refused.
    // The first mention keeps its place, as the order decides which solid is the cutter.
    if (instance && !lists(operands, *instance)) operands.push_back(*instance);
  }
  // Pair tools take exactly two, the others two or more: three solids pass for a union but not for
  // a trim.
  if (operands.size() < 2 || (takes_solid_pair(mode) && operands.size() > 2)) {
    return args.invalid("needs {} solid groups/components (`ids` in click order, or select them)",
                        takes_solid_pair(mode) ? "two" : "two or more");
  }
  // Every operand is checked before the tool runs, so a refusal here leaves the model untouched.
  // The first unfit one in click order decides the error.
  for (const InstanceId id : operands) {
    const SolidVerdict verdict = solid_operand_check(session, id);
    if (verdict == SolidVerdict::Locked) return fail(failed_error(word_of(verdict)));
    if (verdict == SolidVerdict::NotSolid) return fail(not_a_solid_error());
  }
  return operands;
}

// Runs the tool and then describes the outcome; a tool that fails returns its error before any
// report is built.
CommandResult solid_tool_command(Session& session, const Args& args, SolidMode mode) {
  const std::vector<InstanceId> operands = QM_TRY(read_operands(session, args, mode));
  const SolidResult result = QM_TRY(run_solid_tool(session, mode, operands));
  Json volumes = Json::array();
  for (const InstanceId id : result.results) {
    // One entry for each result, in the same order, with null where no volume can be given, so the
    // two lists can be read by index.
    volumes.push_back(or_null(solid_volume(session.model, edit_context(session), id)));
  }
  Json report{{"removed", result.removed},
              {"results", result.results},
              {"volumes", volumes},
              {"solid", result.solid()},
              {"separated", result.separated},
              {"issue", result.issue ? Json(word_of(*result.issue)) : Json()}};
  // A split yields several equal pieces and so names no main result. The check for an empty list
  // matters too, since `front` of an empty vector is undefined.
  if (mode != SolidMode::Split && !result.results.empty()) {
    report["result"] = result.results.front();
    report["volume"] = volumes.front();
  }
  // The first operand is the cutter, which a trim keeps.
  if (mode == SolidMode::Trim) report["kept"] = operands.front();
  if (const auto message = solid_result_message(mode, result)) report["message"] = *message;
  return report;
}

/// The command of a solid tool. Its id, spelt here where the command is looked for, is the word of its mode, by
/// which the tool and the operation name the command too.
template <SolidMode Mode>
CommandSpec solid_command(std::string_view id, std::string_view doc) {
  // Compares the id written in the list below with the mode's own word each time the list is
  // built, so the two can't drift apart unnoticed.
  QM_CHECK(id == word_of(Mode));
  // The mode is a template parameter, so the lambda in `run` needs no capture and each tool gets a
  // function of its own.
  CommandSpec spec{.id = id,
                   .label = solid_mode_label(Mode),
                   .menu = {"Tools"},
                   .doc = doc,
                   .run = [](Session& session, const Args& args) { return solid_tool_command(session, args, Mode); },
                   .changes_model = true};
  // Outer Shell sits directly under Tools; the others come one level deeper, under Tools, Solid
  // Tools. The label has to be pushed last, as the end of the path.
  if (Mode != SolidMode::OuterShell) spec.menu.push_back("Solid Tools");
  spec.menu.push_back(spec.label);
  return spec;
}

}  // namespace

// A macro rather than a constant, because only literals standing side by side are joined into one
// by the compiler.
#define QM_SOLID_REPORT                                                                                      \
  R"( → {"result", "results", "removed", "solid", "volume", "volumes", "separated", "issue", "message"?})" \
  R"doc( (pieces touching only along an edge become separate solid groups: "separated"))doc"

// Trim and Split spell out their own report, since it differs from the shared one: Trim adds
// "kept", and Split has neither "result" nor "volume". These texts have to follow the keys that
// solid_tool_command writes.
CommandList solid_commands() {
  return {
      solid_command<SolidMode::OuterShell>(
          "outer_shell",
          R"({"ids"?: ["i3", "i5", …] (two or more solids; default: the selected solids)} — merges them into one )"
          "solid without anything inside (internal faces and cavities go)" QM_SOLID_REPORT),
      solid_command<SolidMode::Intersect>(
          "solid_intersect",
          R"({"ids"?: [first, second, …] (click order; default: the selected solids)} — keeps only what the solids )"
          "have in common; operands are consumed" QM_SOLID_REPORT),
      solid_command<SolidMode::Union>(
          "solid_union",
          R"({"ids"?: [first, second, …] (click order; default: the selected solids)} — merges the solids (inner )"
          "cavities are kept, unlike Outer Shell); operands are consumed" QM_SOLID_REPORT),
      solid_command<SolidMode::Subtract>(
          "solid_subtract",
          R"({"ids"?: [first, second] (click order)} — second minus first: the first solid cuts the second and )"
          "disappears" QM_SOLID_REPORT),
      solid_command<SolidMode::Trim>(
          "solid_trim",
          R"({"ids"?: [first, second] (click order)} — second minus first, keeping the first (the cutter) → )"
          R"({"result", "results", "removed", "kept", "solid", "volume", "volumes", "separated", "issue", "message"?})"),
      solid_command<SolidMode::Split>(
          "solid_split",
          R"({"ids"?: [first, second] (click order)} — splits the pair into first minus second, second minus first )"
          "and their intersection (empty pieces are left out) → "
          R"({"results", "removed", "solid", "volumes", "separated", "issue", "message"?})"),
  };
}

#undef QM_SOLID_REPORT

}  // namespace qm
