/*
 * Offers the Extension Manager and the Script Console as two actions that toggle a flag of the
 * shared window state. The flag is a template argument, so the functions need no captures.
 */
#include "ui/panels/extensions/extension_windows.h"

namespace qm::ui {
namespace {

template <bool ExtensionUiState::*Flag>
UiAction window_toggle(std::string_view id) {
  return {
      .id = id,
      .run = [](GuiApp& app, const Json& params) -> Outcome { return toggle_flag(extension_ui(app).*Flag, params); },
      .checked = [](const GuiApp& app) { return extension_ui(app).*Flag; }};
}

}  // namespace

UiActions extension_actions() {
  return {window_toggle<&ExtensionUiState::show_extension_manager>("extension_manager"),
          window_toggle<&ExtensionUiState::show_script_console>("script_console")};
}

}  // namespace qm::ui
