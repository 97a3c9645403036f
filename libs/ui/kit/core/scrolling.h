#pragma once

#include "ui/kit/scroll_area.h"

namespace qm::ui::kit {

/// The room that a scroll bar needs beside the content.
inline constexpr double kScrollGutter = 10;

struct ScrollView {
  Rect rect;
  /// Scrolls with the content. A scroll bar lies in it when it is wide enough.
  Margin margin = {};
  /// The height that the content is told it has, when that is not the view's.
  std::optional<double> room = {};
  ScrollOptions options = {};
};

/// Shows `body` through a given rectangle, without taking room in `ui`. Returns the content's size with its margin.
Vec2 draw_scrolled(Ui& ui, Id id, const ScrollView& view, Body body);

}  // namespace qm::ui::kit
