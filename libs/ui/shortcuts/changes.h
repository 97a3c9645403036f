#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/app/gui_app.h"
#include "ui/prefs/records/preferences.h"

// The ways in which the user's own shortcuts change. Each takes effect at once, and answers as its command does.
namespace qm::ui {

/// What becomes of the commands that already have a shortcut which is given to another.
enum class OtherUsers : std::uint8_t { KeepIt, LoseIt };

/// A blank `shortcut` leaves the command without one.
Outcome set_shortcut(GuiApp& app, std::string_view command, std::string_view shortcut, OtherUsers others);

/// Gives one command its default back, or all of them.
Json reset_shortcuts(GuiApp& app, std::optional<std::string_view> command);

/// The content of a shortcuts file.
Json export_shortcuts(const Preferences& prefs);
Outcome export_shortcuts_file(GuiApp& app, const std::string& path);

/// Takes that content, or a plain object of shortcuts by command id, on top of what is there. Bad entries are skipped.
Outcome import_shortcuts(GuiApp& app, const Json& value);
Outcome import_shortcuts_file(GuiApp& app, const std::string& path);

}  // namespace qm::ui
