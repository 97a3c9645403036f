#pragma once

#include "model/core/ids.h"

// One dialog for Make Component and for Component Options.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

void open_component_options(GuiApp& app, DefinitionId definition);

/// Draws the dialog while it is open.
void draw_component_dialog(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
