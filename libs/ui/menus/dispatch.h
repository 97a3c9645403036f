#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "engine/error.h"

// What the user's choosing a command does, be it in a menu, on the ribbon or a toolbar, or by a key.
namespace qm::ui {

struct GuiApp;

/// Ids that carry the path of a file after the colon.
inline constexpr std::string_view kOpenRecentPrefix = "open_recent:";
inline constexpr std::string_view kNewFromTemplatePrefix = "new_from_template:";

/// Runs a command of the window or the engine, or starts its tool. It may ask about unsaved changes or for a
/// file. Why it cannot run, or failed, is shown in the status bar.
void run_menu_command(GuiApp& app, std::string_view id);

/// The same once the frame is drawn, for a widget that was clicked.
void choose_after_drawing(GuiApp& app, std::string id);
/// The same for an entry of a menu, once the window shows the menu closed.
void choose_once_menus_close(GuiApp& app, std::string id);

/// Why the user cannot choose the command now. That of a command of the engine may take time with a large selection.
Refusal menu_command_refusal(const GuiApp& app, std::string_view id);

/// None for a command without a check mark.
std::optional<bool> menu_item_checked(const GuiApp& app, std::string_view id);

}  // namespace qm::ui
