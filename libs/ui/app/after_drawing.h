#pragma once

#include <functional>
#include <string>

#include "json/fwd.h"

// Panels and dialogs hold references into the model while they draw, so they never change it themselves. What the user
// asks for is noted here, and carried out in the same frame, in order, once they are drawn.
namespace qm::ui {

struct GuiApp;

void after_drawing(GuiApp& app, std::function<void(GuiApp&)> action);

/// The same for `run_command`, which shows a failure in the status bar.
void run_after_drawing(GuiApp& app, std::string command, Json params);

/// Carries out what was noted, and says whether there was anything.
bool finish_drawing(GuiApp& app);

}  // namespace qm::ui
