#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "desktop/key.h"

// A shortcut is stored and shown in one canonical form: "Ctrl+", "Alt+" and "Shift+" in this order, then a key's name.
namespace qm::ui {

struct Preferences;

/// The canonical text of a key press.
std::string chord_text(desktop::Key key, desktop::Modifiers modifiers);

/// The canonical form of a shortcut in any spelling ("shift+cmd+k"); none when the text is no shortcut.
std::optional<std::string> format_shortcut(std::string_view text);

/// The shortcut that runs a command: the user's own, else its default. None when the user has taken it away.
std::optional<std::string> shortcut_text(const Preferences& prefs, std::string_view id,
                                         std::optional<std::string_view> default_shortcut);

}  // namespace qm::ui
