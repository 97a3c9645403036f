#pragma once

#include "ui/ribbon/fitting.h"
#include "ui/ribbon/tabs.h"

namespace qm::ui {

/// Of every item but a large button.
inline constexpr double kItemRowHeight = 28;

ItemMeasure measure_ribbon_item(const kit::Painter& painter, const RibbonItem& item);

/// `size` is the one that the group's mode leaves it.
void draw_ribbon_item(GuiApp& app, kit::Ui& ui, const RibbonItem& item, ItemSize size, const kit::Rect& rect);

/// What reaching an item by its keytip does.
void activate_ribbon_item(GuiApp& app, const RibbonItem& item);

}  // namespace qm::ui
