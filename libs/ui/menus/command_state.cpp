/*
 * Gathers what a button shows of a command, and provides the tooltip, icon and sensing that such
 * buttons share. `command_state` settles the label first, because an id without one counts as no
 * command, and then asks the dispatcher and the session for the rest. The tooltip and the icon are
 * made from the resulting record and do not look at the app again.
 */
#include "ui/menus/command_state.h"

#include <fmt/format.h>

#include "engine/tool_input.h"
#include "ui/app/bindings.h"
#include "ui/app/host_commands.h"
#include "ui/app/ui_commands.h"
#include "ui/menus/dispatch.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

/// The label of the window's or the engine's command, or else of the one that the session's host offers.
std::optional<std::string> button_label(const GuiApp& app, std::string_view id) {
  if (command_known(id)) {
    // A text kept for the ribbon, under `ribbon.cmd.undo` for the id `undo`, goes before the
    // command's general label.
    if (const auto own = tr_opt(fmt::format("ribbon.cmd.{}", id))) return std::string(*own);
    return command_label(id);
  }
  for (const HostCommand& offered : host_commands(app)) {
    if (offered.id == id) return std::string(without_ellipsis(offered.label));
  }
  return std::nullopt;
}

}  // namespace

std::optional<CommandState> command_state(const GuiApp& app, std::string_view id) {
  std::optional<std::string> label = button_label(app, id);
  if (!label) return std::nullopt;
  return CommandState{.id = std::string(id),
                      .label = std::move(*label),
                      .icon = command_icon(id),
                      .shortcut = command_shortcut(app.ui_state.prefs, id),
                      .reason = menu_command_refusal(app, id),
                      .checked = menu_item_checked(app, id),
                      .active = active_tool_id(app.session) == id};
}

std::string command_tooltip(const CommandState& command) {
  // A label `Undo` with the shortcut `Ctrl+Z` gives `Undo (Ctrl+Z)`.
  std::string text = command.shortcut ? fmt::format("{} ({})", command.label, *command.shortcut) : command.label;
  if (command.reason) text += "\n" + tr_args("status.unavailable", {{"reason", *command.reason}});
  return text;
}

void paint_command_icon(const kit::Painter& painter, const kit::Rect& rect, const CommandState& command) {
  const kit::Palette& palette = painter.palette();
  icon_or_monogram(painter, rect, command.icon, command.label,
                   command.enabled() ? palette : disabled_icon_palette(palette));
}

kit::Response sense_button(kit::Ui& ui, kit::Id key, const kit::Rect& rect, bool enabled) {
  kit::Response response;
  // The sensing must go through `inner`, since `ui` itself is not told of `enabled`.
  ui.enabled_if(enabled, [&](kit::Ui& inner) { response = inner.interact(key, rect, kit::Sense::Click); });
  return response;
}

}  // namespace qm::ui
