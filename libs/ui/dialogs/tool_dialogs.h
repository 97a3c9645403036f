#pragma once

// The dialogs that stand between a tool and its command: a question, the text of an annotation, and 3D text.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Draws those that are open.
void draw_tool_dialogs(GuiApp& app, kit::Context& context);

/// Whether the Edit Text or the 3D Text dialog is open.
bool text_dialog_open(const GuiApp& app);

}  // namespace qm::ui
