#pragma once

#include <span>

#include "ui/ribbon/tabs.h"

namespace qm::ui {

inline constexpr double kTabRowHeight = 32;

/// The top of the ribbon: the quick-access bar, the tabs that fit, a list of the others, and the chevron that
/// collapses it. `active` is one of `tabs`.
void draw_tab_row(GuiApp& app, kit::Ui& ui, std::span<const RibbonTab> tabs, const RibbonTab& active,
                  const kit::Rect& row);

}  // namespace qm::ui
