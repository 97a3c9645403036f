#pragma once

#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// Fills what is left of `ui` with the view of the model, and hands the pointer to the camera or the active tool.
void viewport_ui(GuiApp& app, kit::Ui& ui);

/// The viewport as "ui.inspect" describes it.
Json viewport_json(const GuiApp& app);

}  // namespace qm::ui
