#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The window with the built-in help pages.
void draw_knowledge_center(GuiApp& app, kit::Context& context);

bool knowledge_center_open(const GuiApp& app);

}  // namespace qm::ui
