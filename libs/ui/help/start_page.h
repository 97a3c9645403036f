#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The Welcome window: a new model, a template or a recent file to start from.
void draw_start_page(GuiApp& app, kit::Context& context);

bool start_page_open(const GuiApp& app);

}  // namespace qm::ui
