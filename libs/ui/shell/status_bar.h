#pragma once

#include <optional>

#include "ui/kit/ui.h"

namespace qm::ui {

struct GuiApp;

/// Docks the bar with the status message, or else the tool's hint, and the Measurements box.
void status_bar(GuiApp& app, kit::Ui& ui);

/// Where the Measurements box is; none while the bar is hidden.
std::optional<kit::Rect> measurements_rect(const GuiApp& app);

}  // namespace qm::ui
