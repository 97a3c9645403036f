#pragma once

#include "ui/ribbon/tabs.h"

namespace qm::ui {

inline constexpr double kRibbonBodyHeight = 88;

/// Fills `body` with the groups of a tab, side by side and shrunk to fit.
void ribbon_body(GuiApp& app, kit::Ui& ui, const RibbonTab& tab, const kit::Rect& body);

}  // namespace qm::ui
