#pragma once

#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// Fills what is left of `ui` with the view of the model, and hands the pointer to the camera or the active tool.
void viewport_ui(GuiApp& app, kit::Ui& ui);

/// Has the next frame frame the whole model, once the size of the view is known.
void request_zoom_extents(GuiApp& app);

/// The viewport as "ui.inspect" describes it.
Json viewport_json(const GuiApp& app);

}  // namespace qm::ui
