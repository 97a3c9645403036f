#pragma once

#include <optional>

#include "ui/kit/ui.h"

namespace qm::ui {

struct GuiApp;

/// Docks the shown tray at the right. Each expanded panel's body gets a column within the tray's scroll area.
void draw_side_tray(GuiApp& app, kit::Ui& ui);

/// Where the tray is; none while it is hidden.
std::optional<kit::Rect> tray_rect(const GuiApp& app);

}  // namespace qm::ui
