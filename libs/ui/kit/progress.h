#pragma once

#include <string_view>

#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// A turning arc that says work goes on, `size` points across. It asks for frames for as long as it is drawn.
Response spinner(Ui& ui, double size = 16);

struct ProgressOptions {
  /// In points, or `kFill`.
  double width = kFill;
  double height = 6;
  /// Shown across the middle of the bar, which then grows to hold it. None by default.
  std::string_view text = {};
};

/// A bar filled from the left by `fraction`, which is held to 0 to 1; one that is not a number shows empty.
Response progress_bar(Ui& ui, double fraction, const ProgressOptions& options = {});

}  // namespace qm::ui::kit
