#pragma once

#include "ui/kit/ui.h"

namespace qm::ui {

struct GuiApp;

/// Docks the ribbon at the top, unless the user prefers the classic toolbars.
void ribbon_ui(GuiApp& app, kit::Ui& ui);

}  // namespace qm::ui
