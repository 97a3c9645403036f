#pragma once

#include <functional>
#include <string>

#include "json/fwd.h"

// Panels and dialogs hold references into the model while they draw, so they never change it themselves. What the user
// asks for is noted here, and carried out in the same frame, in order, once they are drawn.
namespace qm::ui {

struct GuiApp;

void after_drawing(GuiApp& app, std::function<void(GuiApp&)> action);

/// The same, once a frame drawn after this one has been shown. A menu that was open when its entry was chosen is then
/// gone from the window's picture, which a file chooser keeps behind it.
void after_next_frame(GuiApp& app, std::function<void(GuiApp&)> action);

/// The same for `run_command`, which shows a failure in the status bar.
void run_after_drawing(GuiApp& app, std::string command, Json params);

/// Whether something noted waits for a frame still to come.
bool actions_waiting(GuiApp& app);

/// Carries out what was noted and is due, and says whether there was anything, or is still to come.
bool finish_drawing(GuiApp& app);

}  // namespace qm::ui
