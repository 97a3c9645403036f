/*
 * Carries out menu commands by id, and tells whether they are available or checked.
 * `run_menu_command` takes file requests first, then looks among the window's commands, the
 * engine's and lastly whatever else is known for this app. The first two kinds pass through
 * `choose`, which asks `menu_command_refusal` before it runs anything. The two deferring functions
 * end in `run_menu_command` as well, only later.
 */
#include "ui/menus/dispatch.h"

#include <fmt/format.h>

#include "base/text.h"
#include "engine/cmd/view/display.h"
#include "engine/registry.h"
#include "ui/app/after_drawing.h"
#include "ui/app/documents.h"
#include "ui/app/ui_commands.h"

namespace qm::ui {
namespace {

constexpr std::size_t kMaxEchoedIdChars = 40;

/// Says whether `id` begins with `prefix`.
bool request_file(GuiApp& app, std::string_view id, std::string_view prefix, PendingAction::Kind kind) {
  if (!id.starts_with(prefix)) return false;
  // The bare prefix names no file, so nothing is requested, yet it counts as handled and is not
  // reported as unknown.
  if (id != prefix) request_action(app, {kind, std::string(id.substr(prefix.size()))});
  return true;
}

/// Starts the command's tool, or runs it. What it notes of its result, such as the place on earth whose sun it took
/// for want of the model's own, is told, since nothing else in the window shows it.
void start_or_run(GuiApp& app, std::string_view id, std::string_view label) {
  const CommandSpec* spec = find_command(resolve_command(id));
  if (!spec || spec->tool) {
    start_tool(app, id);
    return;
  }
  const Outcome outcome = run_engine_command(app, id);
  if (!outcome || !outcome->is_object()) return;
  if (const auto note = outcome->find("note");
      note != outcome->end() && note->is_string() && !trim(note->get_ref<const std::string&>()).empty()) {
    set_status_quiet(app, fmt::format("{}: {}", label, note->get<std::string>()));
  }
}

void choose(GuiApp& app, std::string_view id, std::string_view label) {
  const UiAction* action = find_ui_action(id);
  // A refusal is asked for before anything starts, and its reason is shown in place of a result.
  if (const Refusal reason = menu_command_refusal(app, id)) {
    set_status(app, fmt::format("{}: {}", label, *reason));
  } else if (action && action->chosen) {
    action->chosen(app);
  } else if (!find_ui_command(id) || !run_ui_command(app, id, Json())) {
    // Reached by ids that are no window command, and by those for which `run_ui_command` gives
    // false.
    start_or_run(app, id, label);
  }
}

}  // namespace

void run_menu_command(GuiApp& app, std::string_view id) {
  // Emptied before the id is looked at, so even a refused or unknown command clears it.
  app.vcb_text.clear();
  if (request_file(app, id, kOpenRecentPrefix, PendingAction::Kind::OpenPath) ||
      request_file(app, id, kNewFromTemplatePrefix, PendingAction::Kind::NewFromTemplate)) {
    return;
  }
  if (const UiCommand* command = find_ui_command(id)) {
    choose(app, command->id, command->label);
  } else if (const CommandSpec* spec = find_command(resolve_command(id))) {
    // Passes on the spec's own id, because `menu_command_refusal` looks ids up without
    // `resolve_command`.
    choose(app, spec->id, spec->label);
  } else if (command_known(app, id)) {
    run_engine_command(app, id);
  } else {
    // The id is cut to 40 characters to keep the message short.
    set_status(app, fmt::format("unknown command `{}`", first_chars(id, kMaxEchoedIdChars)));
  }
}

void choose_after_drawing(GuiApp& app, std::string id) {
  // The lambda owns the id, since it runs after this call has returned.
  after_drawing(app, [id = std::move(id)](GuiApp& later) { run_menu_command(later, id); });
}

void choose_once_menus_close(GuiApp& app, std::string id) {
  after_next_frame(app, [id = std::move(id)](GuiApp& later) { run_menu_command(later, id); });
}

Refusal menu_command_refusal(const GuiApp& app, std::string_view id) {
  if (id == kOpenRecentPrefix) return "no recent files yet";
  if (id == kNewFromTemplatePrefix) return "save one with File > Save As Template";
  if (const UiAction* action = find_ui_action(id); action && action->refusal) {
    // An action that raises no objection does not settle the matter: the engine's status is still
    // asked below.
    if (Refusal reason = action->refusal(app)) return reason;
  }
  // The engine has no say over an id that the window has as its own command. No reason means that
  // the command is available.
  const CommandSpec* spec = find_ui_command(id) ? nullptr : find_command(id);
  return spec ? command_status(*spec, app.session).reason : std::nullopt;
}

std::optional<bool> menu_item_checked(const GuiApp& app, std::string_view id) {
  // An action with its own `checked` decides alone, whatever it gives; the model's state is asked
  // only for the rest.
  if (const UiAction* action = find_ui_action(id); action && action->checked) return action->checked(app);
  if (id == "view_guides") return app.session.model.annotations.show_guides;
  return view_toggle_state(app.session.model, id);
}

}  // namespace qm::ui
