/*
 * Lets a caller list commands and menus, and choose a menu entry by its path or by a command's
 * name. `menu_invoke` turns the parameter into a path, the path into a command, and only then runs
 * it, so a bad path fails before anything has happened.
 */
#include "ui/shell/control/menu_methods.h"

#include "base/text.h"
#include "engine/registry.h"
#include "engine/results.h"
#include "engine/tool_input.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/dialogs/modal_dialog.h"
#include "ui/menus/dispatch.h"
#include "ui/menus/menu_tree.h"
#include "ui/shell/control/port.h"

namespace qm::ui {
namespace {

// Text is split at ">" and its blank parts are dropped, so "File > > Save" gives File and Save. In
// an array the strings are taken untrimmed and other values are skipped.
Result<std::vector<std::string>> menu_path_param(const Json& params) {
  const Json* given = find_param(params, "path");
  std::vector<std::string> path;
  if (const auto text = param_text(params, "path")) {
    for (const std::string_view part : split(*text, '>')) {
      if (!trim(part).empty()) path.emplace_back(trim(part));
    }
  } else if (given && given->is_array()) {
    for (const Json& part : *given) {
      if (part.is_string()) path.push_back(part.get<std::string>());
    }
  } else {
    return fail(R"(missing `path` ("File > Save" or ["File", "Save"]))");
  }
  return path;
}

/// A path of one part may also be the name of a command.
Result<std::string> command_at(const GuiApp& app, const std::vector<std::string>& path) {
  // A command's name is tried before the menus, and is returned as it was given, not in its
  // resolved form.
  if (path.size() == 1 && (find_ui_command(path[0]) || find_command(resolve_command(path[0])))) return path[0];
  return menu_path_resolve(app, path);
}

}  // namespace

Outcome engine_commands(const ControlCall& call) {
  Json rows = command_rows_json(call.app.session);
  for (const UiCommand& command : ui_commands()) {
    // An empty refusal means that the command can run; otherwise the same value is given as the
    // reason.
    const Refusal reason = menu_command_refusal(call.app, command.id);
    rows.push_back({{"id", command.id},
                    {"label", command.label},
                    {"menu", command.menu},
                    {"shortcut", or_null(command.shortcut)},
                    {"enabled", !reason},
                    {"disabled_reason", or_null(reason)},
                    {"ui", true}});
    // The key is present only for commands that declare parameters, and `back()` is the row just
    // added.
    if (command.params) rows.back()["params"] = *command.params;
  }
  return rows;
}

Outcome menu_list(const ControlCall& call) { return menu_list_json(call.app); }

Outcome menu_invoke(const ControlCall& call) {
  GuiApp& app = call.app;
  const auto path = QM_TRY(menu_path_param(call.params));
  const std::string command = QM_TRY(command_at(app, path));
  // The reply may be asked for while the command is still running, so it reads the app when called
  // and holds its own copy of the name. `before` is copied ahead of the run, so an error message
  // that was already showing is not taken for a failure of this command.
  const auto reply = [&app, command, before = app.status] {
    const bool failed = app.status && app.status->error && app.status != before;
    return Json{{"command", command},
                {"error", failed ? Json(app.status->text) : Json()},
                {"modal", modal_dialog_json(app)},
                {"tool", active_tool_id(app.session)}};
  };
  // The caller hears of a file chooser that the entry opens while it waits for the user.
  reply_once_a_file_dialog_waits(app, reply);
  run_menu_command(app, command);
  return reply();
}

}  // namespace qm::ui
