#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "ui/app/gui_app.h"

// The commands that only the window can perform. One table says what they are called and where they stand; each part
// of the window supplies the actions of its own, through a function that is named in shell/actions.def.
namespace qm::ui {

struct UiCommand {
  std::string_view id;
  std::string_view label;                ///< In English; a closing "…" means that it opens a window.
  std::vector<std::string_view> menu{};  ///< Outermost first; empty when it is in no menu.
  std::optional<std::string_view> shortcut{};
  /// What it takes and answers, for a caller that runs it with parameters; most that take nothing say nothing.
  std::optional<std::string_view> params{};
};

/// What the window does for a command id.
struct UiAction {
  std::string_view id;
  /// For callers with parameters, which are null when there are none. It asks no question and opens no file chooser.
  /// Without it, the engine's command of that id runs.
  Outcome (*run)(GuiApp&, const Json& params) = nullptr;
  /// What the user's choosing it does instead, in a menu, on the ribbon or by a key. The id may be the engine's.
  void (*chosen)(GuiApp&) = nullptr;
  /// Why the user cannot choose it now. For a command of the engine, this comes before the engine's own check.
  Refusal (*refusal)(const GuiApp&) = nullptr;
  /// Its check mark, if it has one.
  bool (*checked)(const GuiApp&) = nullptr;
};

using UiActions = std::vector<UiAction>;

/// The actions of every part of the window, which the shell gathers from the lists in `shell/actions.def`.
UiActions window_actions();

/// The window's commands, in the order of the menus and the lists.
std::span<const UiCommand> ui_commands();

/// Each is null when there is none with exactly this id.
const UiCommand* find_ui_command(std::string_view id);
const UiAction* find_ui_action(std::string_view id);

/// None when the window has nothing to run for `id`. A failure is also shown in the status bar.
std::optional<Outcome> run_ui_command(GuiApp& app, std::string_view id, const Json& params);

/// Whether the window or the engine has such a command.
bool command_known(std::string_view id);
/// The same, or the session's host has it.
bool command_known(const GuiApp& app, std::string_view id);

/// Sets `flag` to the boolean parameter "on", or else inverts it. Answers {"on": its new value}.
Json toggle_flag(bool& flag, const Json& params);

}  // namespace qm::ui
