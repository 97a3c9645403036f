#pragma once

#include <span>
#include <string>
#include <string_view>

#include "ui/prefs/records/ui_state.h"

namespace qm::ui {

struct GuiApp;

namespace kit {
class Ui;
}

/// A panel that a tray can hold.
struct TrayPanel {
  std::string_view id;
  std::string_view command;  ///< The one that shows it. The title is translated as this command's label.
  std::string_view title;
  bool UiState::*expanded;
  void (*body)(GuiApp&, kit::Ui&) = nullptr;  ///< From panels.def.
};

/// In the order of the default tray.
std::span<const TrayPanel> tray_panels();

/// Null when there is no panel with exactly this id.
const TrayPanel* find_tray_panel(std::string_view id);

/// In the current language.
std::string panel_title(const TrayPanel& panel);

}  // namespace qm::ui
