/*
 * Builds undo steps from copies of the model, the selection and the open group. `run_step` takes a
 * copy, runs the body, and then either puts the copy back or, if the model has changed and no
 * outer step is running, pushes it on the undo list. An entry is thus the state to return to, not
 * the one that the step made. `travel` moves between such states, and an amendable step finds its
 * entry again by id. While `open_steps` is not empty, nothing is recorded and undo and redo do
 * nothing.
 */
#include "engine/history.h"

#include <memory>
#include <optional>

#include "base/log.h"
#include "base/scope_exit.h"
#include "engine/edit_context.h"
#include "engine/editing/clipboard.h"
#include "engine/selection.h"
#include "engine/tool_input.h"
#include "model/core/assign.h"
#include "model/core/walk.h"

namespace qm {
namespace {

void note_model_changed(Session& session) {
  session.modified = true;
  ++session.model_revision;
  bump_revisions(session);
}

// The open group may be missing from the model after a step or an undo; editing then goes back to
// the top level with nothing selected.
void leave_vanished_context(Session& session) {
  if (resolve_instance_path(session.model, session.edit_path)) return;
  session.edit_path.clear();
  session.selection = {};
}

/// What follows from any change: glued instances keep to their faces, and new geometry gets the active tag.
void settle_change(Session& session, const Model& before) {
  const Owner owner = edit_context(session);
  refresh_glue(session.model, before, owner, session.glued);
  apply_active_tag(session.model, before, owner);
}

EngineResult<> check_step(Session& session, std::string_view label) {
  if (!session.check_model) return {};
  const auto checked = session.validator.check(session.model);
  if (checked) return {};
  const std::string finding = checked.error().message();
  log_error("quillmere_engine", "`{}` left an invalid model ({}); rolled back", label, finding);
  return failed("`{}` was refused: it would make the model invalid ({})", label, finding);
}

void push_undo_step(Session& session, std::shared_ptr<const UndoSnapshot> step) {
  session.undo.push_back(std::move(step));
  // The oldest step goes first: the 101st push leaves the newest 100.
  if (session.undo.size() > kMaxUndoSteps) session.undo.erase(session.undo.begin());
  session.redo.clear();
}

EngineResult<> run_open(Session& session, const std::shared_ptr<const UndoSnapshot>& step, StepBody body) {
  session.open_steps.push_back(step);
  // The entry is popped on failure and on a throw too; one left behind would block undo and
  // recording from then on.
  const ScopeExit close([&] { session.open_steps.pop_back(); });
  return body();
}

/// Goes to the newest state of `from`, and keeps the present one in `to`.
std::optional<std::string> travel(Session& session, StepList& from, StepList& to) {
  if (!session.open_steps.empty() || from.empty()) return std::nullopt;
  const auto step = from.back();
  from.pop_back();
  UndoSnapshot present = make_snapshot(session, step->label);
  // The state keeps the id of its step on its way between the lists, so a step that was undone and
  // redone can still be amended.
  present.id = step->id;
  to.push_back(std::make_shared<const UndoSnapshot>(std::move(present)));

  session.scene_transition.reset();
  restore_snapshot(session, *step);
  note_model_changed(session);
  leave_vanished_context(session);
  cancel_tool(session);
  notify_host(session);
  return step->label;
}

}  // namespace

UndoSnapshot make_snapshot(Session& session, std::string_view label) {
  // Snapshots share one stored selection for as long as the selection does not change.
  if (*session.snapshot_selection != session.selection) session.snapshot_selection = session.selection;
  return {session.model, session.snapshot_selection, session.edit_path, std::string(label),
          StepId{++session.steps_begun}};
}

void restore_snapshot(Session& session, const UndoSnapshot& snapshot) {
  model_mut(session) = snapshot.model;
  session.selection = *snapshot.selection;
  session.snapshot_selection = snapshot.selection;
  session.edit_path = snapshot.edit_path;
  // Selected annotations are not part of a snapshot, so those that the restored model lacks are
  // dropped here.
  std::erase_if(session.selected_annotations,
                [&](AnnotationId id) { return !session.model.annotations.items.contains(id); });
}

EngineResult<> run_step(Session& session, std::string_view label, StepBody body) {
  // A nested body joins the outer step: it gets no snapshot, check or rollback of its own.
  if (session.nest_steps && !session.open_steps.empty()) return body();

  note_freed_definition_ids(session);
  const auto step = std::make_shared<const UndoSnapshot>(make_snapshot(session, label));
  bool kept = false;
  // Set up before the copies are parted, so that every early return below, and a throw, undoes
  // that as well.
  const ScopeExit roll_back([&] {
    if (!kept) restore_snapshot(session, *step);
  });

  // A copy of a group that is open gets its own definition before anything is changed inside it, and keeps it only
  // if something is.
  std::optional<Model> parted;
  if (QM_TRY(part_open_copies(session))) parted = session.model;
  QM_TRY(run_open(session, step, body));
  // The body changed nothing beyond the parting, so that is undone too, and the comparison below
  // finds no change to record.
  if (parted && session.model == *parted) model_mut(session) = step->model;
  if (session.model != step->model) {
    // Compared with the parted model, so that what the parting made does not pass for the body's
    // work.
    settle_change(session, parted ? *parted : step->model);
    QM_TRY(check_step(session, label));
    if (session.open_steps.empty()) push_undo_step(session, step);
    note_model_changed(session);
  }
  kept = true;
  purge_selection(session);
  leave_vanished_context(session);
  return {};
}

bool AmendableStep::is_newest(const Session& session) const {
  // An empty `id_` equals no step's id, so a forgotten step is never the newest.
  return session.open_steps.empty() && !session.undo.empty() && session.undo.back()->id == id_;
}

EngineResult<> AmendableStep::commit_step(Session& session, std::string_view label, StepBody body) {
  const StepId latest_before{session.steps_begun};
  QM_TRY(run_step(session, label, body));
  // Ids grow with each snapshot. If 7 were begun before, a step recorded now has an id above 7; an
  // older entry on top means that nothing was recorded.
  const bool recorded = !session.undo.empty() && session.undo.back()->id > latest_before;
  id_ = recorded ? std::optional(session.undo.back()->id) : std::nullopt;
  return {};
}

EngineResult<> AmendableStep::amend_step(Session& session, std::string_view too_late, StepBody body) {
  if (!is_newest(session)) return fail(failed_error(too_late));
  const auto replaced = session.undo.back();
  // Holds what the old step led to, so that a failing body can be answered by putting it back.
  const UndoSnapshot result = make_snapshot(session, {});
  // The old entry goes before the new one is pushed, so a full list does not lose its oldest step.
  session.undo.pop_back();
  restore_snapshot(session, *replaced);
  // Looking around makes no step, so the view may have changed since. It stays where the user has put it.
  session.model.camera = result.model.camera;
  bool amended = false;
  const ScopeExit put_back([&] {
    if (amended) return;
    restore_snapshot(session, result);
    session.undo.push_back(replaced);
  });

  QM_TRY(commit_step(session, replaced->label, body));
  amended = true;
  if (!id_) {
    // No step took the old one's place, but the model has changed all the same.
    session.redo.clear();
    note_model_changed(session);
  }
  return {};
}

bool AmendableStep::take_back(Session& session) {
  // An empty body on the state from before the step changes nothing, so no new step takes the old
  // one's place.
  return amend_step(session, {}, []() -> EngineResult<> { return {}; }).has_value();
}

std::optional<std::string> undo_step(Session& session) { return travel(session, session.undo, session.redo); }

std::optional<std::string> redo_step(Session& session) { return travel(session, session.redo, session.undo); }

}  // namespace qm
