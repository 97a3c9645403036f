// Erasing, hiding and showing again.

#include "base/text.h"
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
  if (const std::optional<SectionId> plane = selected_section_plane(session); plane && !args.has("ids")) {
    QM_TRY(remove_section_plane(model_mut(session).sections, *plane));
    commit_change(session, {});
    return Json{{"erased", 1}, {"section", *plane}};
  }
  const EntitiesAndAnnotations targets = QM_TRY(require_targets_and_annotations(session, args));
  const std::vector<EntityId> ids = without_locked(session, targets.entities);
  if (ids.empty() && targets.annotations.empty()) {
    return failed("locked groups and components cannot be erased (Edit > Unlock)");
  }
  std::size_t count = ids.empty() ? 0 : QM_TRY(erase_by_ids(session, ids, EraseMode::Erase));
  for (const AnnotationId id : targets.annotations) count += model_mut(session).annotations.items.erase(id);
  commit_change(session, {});
  return Json{{"erased", count}};
}

CommandResult eraser(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(args.ids(session));
  if (ids.empty()) return args.invalid("pass `ids` (edges, groups, components)");
  const std::string word = QM_TRY(args.text_or("mode", "erase"));
  const std::optional<EraseMode> mode = parse_word<EraseMode>(word);
  if (!mode) return args.invalid("unknown mode `{}`", first_chars(word, 20));
  const std::size_t count = QM_TRY(erase_by_ids(session, ids, *mode));
  commit_change(session, {});
  return Json{{"count", count}};
}

CommandResult hide(Session& session, const Args& args) {
  const std::vector<EntityId> ids = QM_TRY(require_targets(session, args));
  const std::size_t count = set_hidden_flags(session, ids, true);
  session.hidden_last = {session.edit_path, ids};
  commit_change(session, {});
  return Json{{"hidden", count}};
}

Json unhide(Session& session, std::span<const EntityId> ids) {
  return {{"unhidden", set_hidden_flags(session, ids, false)}};
}

CommandResult unhide_selected(Session& session, const Args& args) {
  return unhide(session, QM_TRY(require_targets(session, args)));
}

CommandResult unhide_all(Session& session, const Args&) {
  return unhide(session, select_all(open_entities(session)).ids());
}

Refusal can_unhide_last(const Session& session) {
  if (!session.hidden_last) return "nothing was hidden yet";
  if (session.hidden_last->edit_path != session.edit_path) return "the last hidden entities are in another context";
  return std::nullopt;
}

CommandResult unhide_last(Session& session, const Args&) {
  const std::vector<EntityId> ids = session.hidden_last.value().ids;
  Json answer = unhide(session, ids);
  commit_change(session, EntitySet::of(ids));
  return answer;
}

}  // namespace

CommandList erase_commands() {
  constexpr std::string_view kTargets = R"({"ids"?: [...]} — default: the selection)";
  return {
      {.id = "delete",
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

CommandList eraser_commands() {
  return {{.id = "eraser",
           .label = "Eraser",
           .shortcut = "E",
           .menu = {"Tools", "Eraser"},
           .doc = R"({"ids"?: [...], "mode"?: "erase"|"hide"|"soften"|"unsoften"} — Shift hides, Ctrl softens in )"
                  "the interactive tool",
           .run = eraser,
           .changes_model = true}};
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
