#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// One frame of the window: first all that must happen before anything is drawn, then the drawing.
void run_frame(GuiApp& app, kit::Context& context);

/// Sets the application's clock and theme for a new frame. `run_frame` begins with it.
void start_frame(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
