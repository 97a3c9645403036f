#pragma once

#include <optional>
#include <string_view>

#include "ui/kit/ui.h"

namespace qm::ui {

struct GuiApp;

/// Docks the menu bar at the top.
void menu_bar(GuiApp& app, kit::Ui& ui);

/// A command's row in any menu, with its icon or check mark, its shortcut, and the reason when it is greyed. Says
/// whether it was clicked.
bool command_menu_item(const GuiApp& app, kit::Ui& ui, std::string_view command, std::string_view text,
                       std::optional<bool> checked = {});

/// The rule between two sections of a menu.
void menu_rule(kit::Ui& ui);

}  // namespace qm::ui
