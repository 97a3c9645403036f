// The document, its history and the selection.

#include "engine/cmd/edit/edit.h"

#include "base/text.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/results.h"
#include "engine/sample_model.h"
#include "engine/selection.h"
#include "engine/session.h"

namespace qm {
namespace {

CommandResult new_document(Session& session, const Args&) {
  // An empty initializer stands for the new document, so New and Open Sample both go through
  // `replace_document` and differ only in what they hand over.
  replace_document(session, {});
  return Json::object();
}

CommandResult open_sample(Session& session, const Args&) {
  // The sample is built before `replace_document` is called, so a failed build returns its error
  // and the current document stays.
  replace_document(session, QM_TRY(build_sample_model()));
  return Json::object();
}

// Each text is used twice: as the reason why the command is disabled, and as the error if the
// command is run all the same.
constexpr std::string_view kNothingToUndo = "nothing to undo";
constexpr std::string_view kNothingToRedo = "nothing to redo";

// An empty refusal means that the command may run; a text means that it may not, and says why.
Refusal can_undo(const Session& session) { return session.undo.empty() ? Refusal(kNothingToUndo) : std::nullopt; }

Refusal can_redo(const Session& session) { return session.redo.empty() ? Refusal(kNothingToRedo) : std::nullopt; }

CommandResult undo(Session& session, const Args&) {
  // The step hands back the label of what was undone, or nothing when there was no step to take.
  // `ok_or` turns that nothing into the same message that `can_undo` gives.
  const std::string label = QM_TRY(ok_or(undo_step(session), failed_error(kNothingToUndo)));
  return Json{{"undone", label}};
}

CommandResult redo(Session& session, const Args&) {
  const std::string label = QM_TRY(ok_or(redo_step(session), failed_error(kNothingToRedo)));
  return Json{{"redone", label}};
}

CommandResult select_ids(Session& session, const Args& args) {
  // Without ids this is a query: the selection is returned unchanged and `mode` is not even read,
  // so a misspelt mode goes unnoticed in that case.
  if (!args.has("ids") && !args.has("id")) return selection_json(session);
  const EntitiesAndAnnotations ids = QM_TRY(args.ids_and_annotations(session));
  const std::string mode = QM_TRY(args.text_or("mode", "replace"));
  // "subtract" is accepted as a second word for Remove; other modes must be words of `SelectOp`.
  // An unknown one is cut to 20 characters for the message.
  const auto op = mode == "subtract" ? SelectOp::Remove : parse_word<SelectOp>(mode);
  if (!op) return args.invalid("unknown mode `{}`", first_chars(mode, 20));
  // Entities and annotations are kept in two separate selections. The same operation is applied to
  // both, each with its own share of the ids, so that one mode governs the whole request.
  return select_and_report(session, combine_selection(session.selection, *op, ids.entities),
                           combine_selection(session.selected_annotations, *op, ids.annotations));
}

/// Dimensions and texts belong to the top level, and are selected with its entities.
std::set<AnnotationId> labels_of_context(const Session& session) {
  // Inside an open group the edit path is not empty and the set is, so Select All and Invert
  // Selection add no labels there.
  return session.edit_path.empty() ? shown_labels(session) : std::set<AnnotationId>{};
}

CommandResult select_everything(Session& session, const Args&) {
  return select_and_report(session, select_all(open_entities(session)), labels_of_context(session));
}

CommandResult select_none(Session& session, const Args&) { return select_and_report(session, {}); }

CommandResult invert_selection(Session& session, const Args&) {
  // The selected annotations are copied to a vector here because they are kept in a set, while the
  // operands for `combine_selection` are lists of ids.
  const std::vector<AnnotationId> annotations(session.selected_annotations.begin(), session.selected_annotations.end());
  // Inverting means taking everything in the open context and removing what is selected: with e1,
  // e2 and f1 there and e1 selected, e2 and f1 remain. Labels are treated the same way, starting
  // from `labels_of_context`.
  return select_and_report(
      session, combine_selection(select_all(open_entities(session)), SelectOp::Remove, session.selection.ids()),
      combine_selection(labels_of_context(session), SelectOp::Remove, annotations));
}

}  // namespace

// Undo, Redo and their `enabled` checks look at the same stacks, so a command is offered just when
// there is a step for it to take.
CommandList edit_commands() {
  return {
      {.id = "new",
       .label = "New",
       .shortcut = "Ctrl+N",
       .menu = {"File", "New"},
       .doc = "{} — empty model; clears history",
       .run = new_document},
      {.id = "open_sample",
       .label = "Open Sample Model",
       .aliases = {"sample"},
       .doc = "{} — the built-in sample house; clears history",
       .run = open_sample},
      {.id = "undo",
       .label = "Undo",
       .shortcut = "Ctrl+Z",
       .menu = {"Edit", "Undo"},
       .doc = "{}",
       .enabled = can_undo,
       .run = undo},
      {.id = "redo",
       .label = "Redo",
       .shortcut = "Ctrl+Y",
       .menu = {"Edit", "Redo"},
       .doc = "{}",
       .enabled = can_redo,
       .run = redo},
      {.id = "select",
       .label = "Select",
       .shortcut = "Space",
       .menu = {"Tools", "Select"},
       .doc =
           R"({"ids": ["f12", "e7", "a3", …], "mode": "replace"|"add"|"toggle"|"remove"} — also box selection from the )"
           "UI; without ids returns the selection",
       .run = select_ids},
      {.id = "select_all",
       .label = "Select All",
       .shortcut = "Ctrl+A",
       .menu = {"Edit", "Select All"},
       .doc = "{}",
       .run = select_everything},
      {.id = "select_none",
       .label = "Select None",
       .shortcut = "Ctrl+T",
       .menu = {"Edit", "Select None"},
       .doc = "{}",
       .run = select_none},
      {.id = "invert_selection",
       .label = "Invert Selection",
       .shortcut = "Ctrl+Shift+I",
       .menu = {"Edit", "Invert Selection"},
       .doc = "{}",
       .run = invert_selection},
  };
}

}  // namespace qm
