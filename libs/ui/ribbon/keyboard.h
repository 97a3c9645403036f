#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Follows Alt and the keytips. While those are shown it takes every key press out of the frame's input, so it comes
/// before all else that reads keys.
void handle_ribbon_keys(GuiApp& app, kit::Context& context);

/// Paints the badges, if keytips are on, over the ribbon that has just been drawn.
void draw_keytips(const GuiApp& app, kit::Context& context);

}  // namespace qm::ui
