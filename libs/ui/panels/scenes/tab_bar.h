#pragma once

#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// The play button and a tab for each scene, docked at the top of the room left in `ui`. It takes none when the model
/// has no scenes or the user has turned it off.
void scene_tab_bar(GuiApp& app, kit::Ui& ui);

/// The index and the rectangle of each tab of the last frame.
Json scene_tabs_json(const GuiApp& app);

}  // namespace qm::ui
