#pragma once

#include <span>
#include <vector>

#include "ui/ribbon/fitting.h"
#include "ui/ribbon/tabs.h"

namespace qm::ui {

inline constexpr double kRibbonBodyHeight = 88;

/// What each group needs, in each of its modes.
std::vector<GroupMeasure> measure_groups(const kit::Painter& painter, std::span<const RibbonGroup> groups);

/// The width that the groups may take in a body that wide.
double group_room(double body_width);

/// Fills `body` with the groups of a tab, side by side and shrunk to fit.
void ribbon_body(GuiApp& app, kit::Ui& ui, const RibbonTab& tab, const kit::Rect& body);

}  // namespace qm::ui
