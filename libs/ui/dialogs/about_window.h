#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The name and version of the program, and its credits.
void draw_about_window(GuiApp& app, kit::Context& context);

bool about_window_open(const GuiApp& app);

}  // namespace qm::ui
