#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// Takes the keys that no text field, menu or dialog wants. They go to the Measurements box, to the clipboard, to the
/// window's shortcuts, or to the active tool and the engine's shortcuts.
void handle_key_input(GuiApp& app, kit::Context& context);

}  // namespace qm::ui
