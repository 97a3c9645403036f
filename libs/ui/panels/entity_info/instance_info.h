#pragma once

#include "model/core/ids.h"

// What Entity Info adds for one group or component of the open context.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// Its names, its place and how it is glued, as further rows of `grid`.
void instance_info_rows(GuiApp& app, kit::Ui& grid, InstanceId id);

/// Its flags, its description and its buttons.
void instance_info_controls(GuiApp& app, kit::Ui& ui, InstanceId id);

}  // namespace qm::ui
