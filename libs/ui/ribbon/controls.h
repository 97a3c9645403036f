#pragma once

#include <string_view>

#include "ui/kit/ui.h"

namespace qm::ui {

struct GuiApp;

/// A value that is shown and changed on the ribbon itself. Its caption is the text "ribbon.ctl.NAME".
struct RibbonControl {
  std::string_view name;
  double width;  ///< With the caption.
  /// Fills the area beside the caption. With `focus` its field takes the keyboard.
  void (*body)(GuiApp&, kit::Ui&, bool focus);
  /// Whether it can be used now; null when it always can.
  bool (*enabled)(const GuiApp&) = nullptr;
};

/// Null when there is none of that name.
const RibbonControl* find_ribbon_control(std::string_view name);

}  // namespace qm::ui
