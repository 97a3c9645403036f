#pragma once

namespace qm::ui {

struct GuiApp;

namespace kit {
struct Input;
class Ui;
}  // namespace kit

/// The Shortcuts section of the Preferences window. It fills the height that is available.
void shortcuts_section(GuiApp& app, kit::Ui& ui);

/// Whether the editor is waiting for the key press that is to become a command's shortcut.
bool is_capturing_shortcut(const GuiApp& app);

/// While it waits, this takes all keys out of `input`. It must come before anything else that reads them.
void capture_shortcut(GuiApp& app, kit::Input& input);

void cancel_shortcut_capture(GuiApp& app);

}  // namespace qm::ui
