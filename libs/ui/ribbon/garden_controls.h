#pragma once

#include <span>

#include "ui/ribbon/controls.h"

namespace qm::ui {

/// The ribbon's garden values: the garden's year and month, the selected plant's species, planting year and size, and
/// the kind and area of the selected garden element.
std::span<const RibbonControl> garden_ribbon_controls();

}  // namespace qm::ui
