#pragma once

// The garden's windows that are opened by their commands: the base drawing import, the tree to keep and the plan sheet.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

void draw_base_drawing_window(GuiApp& app, kit::Context& context);
void draw_existing_tree_window(GuiApp& app, kit::Context& context);
void draw_plan_sheet_window(GuiApp& app, kit::Context& context);

bool base_drawing_window_open(const GuiApp& app);
bool existing_tree_window_open(const GuiApp& app);
bool plan_sheet_window_open(const GuiApp& app);

}  // namespace qm::ui
