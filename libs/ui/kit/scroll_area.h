#pragma once

#include <cstddef>
#include <optional>

#include "ui/kit/ui.h"

namespace qm::ui::kit {

struct ScrollOptions {
  /// With one it is as tall as its content, up to this. Without one it takes all the height that is available.
  std::optional<double> max_height = {};
  /// Content may be wider than the area too.
  bool horizontal = false;
  /// Stays at the end as content is added, until the user scrolls away.
  bool stick_to_end = false;
};

/// A column across the available width that scrolls, remembering its position under `key`. Returns its rectangle.
Rect scroll_area(Ui& ui, Id key, const ScrollOptions& options, Body body);

/// Takes the room of `count` rows, one below the other without gaps, and calls `row` only for those that can be seen.
void visible_rows(Ui& ui, std::size_t count, double row_height, FunctionRef<void(Ui&, std::size_t)> row);

/// Scrolls the enclosing areas just far enough to show `rect`.
void scroll_to(Ui& ui, const Rect& rect);

}  // namespace qm::ui::kit
