#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The units of the model, which it lets the user change, and what the model holds.
void draw_model_info_window(GuiApp& app, kit::Context& context);

bool model_info_window_open(const GuiApp& app);

}  // namespace qm::ui
