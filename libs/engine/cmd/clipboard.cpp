// Cut, copy and paste, and showing again what was hidden last.

#include "engine/editing/clipboard.h"

#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/erasing.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"

namespace qm {
namespace {

// Only fills the clipboard: there is no `commit_change`, and the command is not registered as
// changing the model, so a copy leaves the drawing as it was. Locked targets are accepted here,
// which is why the refusal in `cut_targets` can point to Copy.
CommandResult copy_targets(Session& session, const Args& args) {
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  QM_TRY(capture_clipboard(session, targets));
  return Json{{"copied", targets.size()}};
}

// The capture has to come before the erase, because it works from ids in the open context and
// these name nothing once the entities are gone.
CommandResult cut_targets(Session& session, const Args& args) {
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  QM_TRY(capture_clipboard(session, targets));
  // The general refusal for locked entities is replaced by one that offers a way out. Nothing has
  // been erased at this point, so a refused cut leaves the targets in the model.
  if (!ensure_unlocked(session, targets)) {
    return failed("locked groups and components cannot be cut (Edit > Unlock); use Copy");
  }
  QM_TRY(erase_by_ids(session, targets.ids(), EraseMode::Erase));
  // The set is empty because the ids that were just erased must not be carried on.
  commit_change(session, {});
  return Json{{"cut", targets.size()}};
}

/// Without a position the contents go where they were copied.
CommandResult paste_at(Session& session, const std::optional<Vec3>& position) {
  const auto clipboard = QM_TRY(require_clipboard(session));
  // The offset moves the lowest corner of the contents onto `position`. A corner at (2, 0, 0) and
  // a position of (5, 1, 0) give (3, 1, 0); without a position the offset is zero.
  const Vec3 offset = position ? *position - clipboard->min_corner : Vec3{};
  const std::vector<EntityId> pasted = QM_TRY(paste_clipboard(session, *clipboard, offset));
  return Json{{"ids", pasted}};
}

// A missing `position` arrives as an empty optional and behaves like `paste_in_place`.
CommandResult paste(Session& session, const Args& args) {
  return paste_at(session, QM_TRY(args.optional_point("position")));
}

// Ignores its arguments, so even a `position` passed by mistake cannot move the contents.
CommandResult paste_in_place(Session& session, const Args&) { return paste_at(session, std::nullopt); }

// An empty result means that the command may run. The edit path is compared because the remembered
// ids are looked up in the open context, where in another group they could miss or name something
// else.
Refusal can_unhide_last(const Session& session) {
  if (!session.hidden_last) return "nothing was hidden yet";
  if (session.hidden_last->edit_path != session.edit_path) return "the last hidden entities are in another context";
  return std::nullopt;
}

// Relies on `can_unhide_last` having passed: `value()` throws when nothing was hidden. The ids are
// copied out first, so the list stays whole whatever happens to `hidden_last` while the flags and
// the change are written.
CommandResult unhide_last(Session& session, const Args&) {
  const std::vector<EntityId> ids = session.hidden_last.value().ids;
  Json answer{{"unhidden", set_hidden_flags(session, ids, false)}};
  commit_change(session, EntitySet::of(ids));
  return answer;
}

}  // namespace

CommandList clipboard_commands() {
  return {
      {.id = "cut",
       .label = "Cut",
       .shortcut = "Ctrl+X",
       .menu = {"Edit", "Cut"},
       .doc = R"({"ids"?: [...]} — copy to the clipboard and erase (default: the selection))",
       .enabled = nothing_selected_check,
       .run = cut_targets,
       .changes_model = true},
      {.id = "copy",
       .label = "Copy",
       .shortcut = "Ctrl+C",
       .menu = {"Edit", "Copy"},
       .doc = R"({"ids"?: [...]} — copy to the clipboard (default: the selection) → {"copied"})",
       .enabled = nothing_selected_check,
       .run = copy_targets},
      {.id = "paste",
       .label = "Paste",
       .shortcut = "Ctrl+V",
       .menu = {"Edit", "Paste"},
       .doc = R"({"position"?: [x,y,z]} — where the corner of the pasted contents' bounding box goes (world; )"
              R"(default: where they were copied); interactively they follow the cursor until a click → {"ids"})",
       .enabled = empty_clipboard_check,
       .run = paste,
       .changes_model = true},
      {.id = "paste_in_place",
       .label = "Paste In Place",
       .menu = {"Edit", "Paste In Place"},
       .doc = R"({} — paste at the copied world position (also into another group or component) → {"ids"})",
       .enabled = empty_clipboard_check,
       .run = paste_in_place,
       .changes_model = true},
  };
}

CommandList unhide_last_commands() {
  return {{.id = "unhide_last",
           .label = "Unhide Last",
           .menu = {"Edit", "Unhide", "Last"},
           .doc = "{} — show again what Edit > Hide hid last (in the active context)",
           .enabled = can_unhide_last,
           .run = unhide_last,
           .changes_model = true}};
}

}  // namespace qm
