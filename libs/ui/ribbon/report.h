#pragma once

#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

/// The ribbon as the user sees it: its tabs, the active tab's groups and items, and where they were last drawn.
Json ribbon_state_json(const GuiApp& app);

}  // namespace qm::ui
