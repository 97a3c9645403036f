#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

void open_new_tray_window(GuiApp& app);
void open_manage_trays_window(GuiApp& app);

bool new_tray_window_open(const GuiApp& app);
bool manage_trays_window_open(const GuiApp& app);

/// Draws those of the two windows that are open, and runs the tray command that the user asks for.
void draw_tray_windows(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
