// The commands that change, export and import the user's shortcuts.

#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shortcuts/changes.h"

namespace qm::ui {
namespace {

Outcome shortcut_set(GuiApp& app, const Json& params) {
  const auto command = param_text(params, "command");
  if (!command) return fail(R"(`shortcut_set` needs {"command": id, "shortcut": "Ctrl+K" | null})");
  // A missing `replace` counts as false, so other commands keep the shortcut unless the caller
  // asks otherwise.
  const OtherUsers others = param_flag(params, "replace") == true ? OtherUsers::LoseIt : OtherUsers::KeepIt;
  // A null or missing `shortcut` becomes blank text, which set_shortcut takes as "no shortcut".
  return set_shortcut(app, *command, param_text(params, "shortcut").value_or(""), others);
}

Outcome shortcut_reset(GuiApp& app, const Json& params) {
  const Json* command = find_param(params, "command");
  // Null counts as absent and resets everything. A value of another type, such as 5, is refused
  // below, so that a mistaken id can't wipe all shortcuts.
  if (!command || command->is_null()) return reset_shortcuts(app, std::nullopt);
  if (!command->is_string()) return fail(R"(`shortcut_reset` needs {"command": id}, or no command to reset all)");
  return reset_shortcuts(app, command->get_ref<const std::string&>());
}

Outcome shortcuts_import(GuiApp& app, const Json& params) {
  if (const auto path = param_text(params, "path")) return import_shortcuts_file(app, *path);
  // `path` wins when both are given. Here the whole of `params` is passed on, because
  // import_shortcuts looks for the "shortcuts" member itself.
  if (find_param(params, "shortcuts")) return import_shortcuts(app, params);
  return fail(R"(`shortcuts_import` needs {"path": …} or {"shortcuts": {id: shortcut}})");
}

Outcome shortcuts_export(GuiApp& app, const Json& params) {
  // Without a path the content itself is the answer.
  if (const auto path = param_text(params, "path")) return export_shortcuts_file(app, *path);
  return export_shortcuts(app.ui_state.prefs);
}

}  // namespace

UiActions shortcut_actions() {
  return {
      {.id = "shortcut_set", .run = shortcut_set},
      {.id = "shortcut_reset", .run = shortcut_reset},
      {.id = "shortcuts_import", .run = shortcuts_import},
      {.id = "shortcuts_export", .run = shortcuts_export},
  };
}

}  // namespace qm::ui
