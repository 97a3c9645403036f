#pragma once

#include "json/fwd.h"
#include "ui/app/modal.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Draws the open dialog, if any, and carries out its answer.
void draw_modal_dialog(GuiApp& app, kit::Context& context);

/// The open dialog as the control port reports it; null when there is none.
Json modal_dialog_json(const GuiApp& app);

}  // namespace qm::ui
