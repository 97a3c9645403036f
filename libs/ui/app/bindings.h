#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

// Which key runs which command, of the engine and of the window alike.
namespace qm::ui {

struct GuiApp;
struct Preferences;

struct ShortcutRow {
  std::string_view id;
  std::string_view label;  ///< In English, without a closing "…".
  std::string menu{};      ///< As "File > Save"; empty when it is in no menu.
  std::optional<std::string> default_shortcut{};
  std::optional<std::string> shortcut{};  ///< The one in effect.
  bool ui_owned = false;                  ///< It is one of `ui_commands`.
};

/// Every command that the window lets the user choose, by menu path and then by label; those in no menu come last.
std::vector<ShortcutRow> shortcut_rows(const Preferences& prefs);

/// The shortcut in effect for the command with exactly this id.
std::optional<std::string> command_shortcut(const Preferences& prefs, std::string_view id);

/// The first command, in the order of the rows, that has this shortcut. It may be in any spelling.
std::optional<ShortcutRow> command_for_key_press(const Preferences& prefs, std::string_view key_text);

/// A shortcut that two or more commands share.
struct ShortcutConflict {
  std::string shortcut;
  std::vector<std::string_view> commands;
};

/// Ordered by shortcut.
std::vector<ShortcutConflict> shortcut_conflicts(std::span<const ShortcutRow> rows);

/// Hands the shortcuts of the engine's commands to the session.
void apply_shortcuts(GuiApp& app);

/// The name of any command in the current language; its id when there is no such command.
std::string command_label(std::string_view id);

/// A label as buttons show it, without the trailing "…" that a menu entry may end in.
std::string_view without_ellipsis(std::string_view label);

}  // namespace qm::ui
