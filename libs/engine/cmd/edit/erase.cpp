// Erasing, hiding and showing again.

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/editing/erasing.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/view/sections.h"

namespace qm {
namespace {

CommandResult erase_targets(Session& session, const Args& args) {
  // A selected section plane is erased on its own and the command ends there. Giving `ids` skips
  // this branch, so a caller who names entities gets those erased even while a plane is selected.
  if (const std::optional<SectionId> plane = selected_section_plane(session); plane && !args.has("ids")) {
    QM_TRY(remove_section_plane(model_mut(session).sections, *plane));
    commit_change(session, {});
    return Json{{"erased", 1}, {"section", *plane}};
  }
  const EntitiesAndAnnotations targets = QM_TRY(require_targets_and_annotations(session, args));
  // Locked instances are dropped from the list without an error as long as something else is left
  // to erase. Only when no entity and no annotation remains is the command refused: a locked group
  // with a loose edge erases the edge.
  const std::vector<EntityId> ids = without_locked(session, targets.entities);
  if (ids.empty() && targets.annotations.empty()) {
    return failed("locked groups and components cannot be erased (Edit > Unlock)");
  }
  // Erasing by ids is skipped when only annotations are left. Each annotation adds what its
  // `erase` returns, so the count follows what was in fact removed and not what was asked for.
  std::size_t count = ids.empty() ? 0 : QM_TRY(erase_by_ids(session, ids, EraseMode::Erase));
  for (const AnnotationId id : targets.annotations) count += model_mut(session).annotations.items.erase(id);
  commit_change(session, {});
  return Json{{"erased", count}};
}

CommandResult hide(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(require_targets(session, args));
  const std::size_t count = set_hidden_flags(session, ids, true);
  // The ids are remembered together with the edit path, since they refer to entities of the
  // context that was open when they were hidden.
  session.hidden_last = {session.edit_path, ids};
  commit_change(session, {});
  return Json{{"hidden", count}};
}

// Both unhide commands end here and differ only in the ids they pass. The number reported is the
// one returned by `set_hidden_flags`, which `hide` calls with the opposite flag.
Json unhide(Session& session, std::span<const EntityId> ids) {
  return {{"unhidden", set_hidden_flags(session, ids, false)}};
}

CommandResult unhide_selected(Session& session, const Args& args) {
  return unhide(session, QM_TRY(require_targets(session, args)));
}

CommandResult unhide_all(Session& session, const Args&) {
  // The ids come from the open context alone, so entities inside a group that is not open are not
  // among them.
  return unhide(session, select_all(open_entities(session)).ids());
}

}  // namespace

CommandList erase_commands() {
  // Delete and Hide take the same arguments, so they share this text. It is a constant because the
  // command records hold it as a view of a literal.
  constexpr std::string_view kTargets = R"({"ids"?: [...]} — default: the selection)";
  return {
      {.id = kDeleteCommand,
       .label = "Delete",
       .shortcut = "Delete",
       .menu = {"Edit", "Delete"},
       .aliases = {"erase"},
       .doc = kTargets,
       .run = erase_targets,
       .changes_model = true},
      {.id = "hide", .label = "Hide", .menu = {"Edit", "Hide"}, .doc = kTargets, .run = hide, .changes_model = true},
      {.id = "unhide_selected",
       .label = "Unhide Selected",
       .menu = {"Edit", "Unhide", "Selected"},
       .doc = R"({"ids"?: [...]})",
       .run = unhide_selected,
       .changes_model = true},
      {.id = "unhide_all",
       .label = "Unhide All",
       .menu = {"Edit", "Unhide", "All"},
       .doc = "{} — everything in the active context",
       .run = unhide_all,
       .changes_model = true},
  };
}

}  // namespace qm
