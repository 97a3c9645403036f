#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The developers' window that sets one sample in each hinting mode. The command "text_lab" opens it.
void draw_text_lab(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
