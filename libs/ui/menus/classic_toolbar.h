#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "json/fwd.h"
#include "ui/kit/ui.h"

namespace qm::ui {

struct GuiApp;

/// Docks the rows of icon buttons at the top, unless the user prefers the ribbon.
void classic_toolbar(GuiApp& app, kit::Ui& ui);

/// Deals groups of so many buttons out over rows of `width` points, and gives each row's groups by their indices. A
/// group is never split.
std::vector<std::vector<std::size_t>> classic_toolbar_wrap(std::span<const std::size_t> group_sizes, double width);

/// Every button with its state, and with its place if it is on screen.
Json toolbar_json(const GuiApp& app);

}  // namespace qm::ui
