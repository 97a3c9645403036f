/*
 * Splits the room left in a window into two scrolling panes with a vertical rule between them.
 */
#include "ui/dialogs/paged_body.h"

#include "ui/kit/scroll_area.h"

namespace qm::ui {

void paged_body(kit::Ui& ui, double list_width, kit::Body list, kit::Id page_key, kit::Body page) {
  constexpr double kGutter = 10;
  const kit::Rect room = ui.available();
  // With a room from x = 0 and a list 200 wide, the rule stands at 210 and the page starts at 220.
  const double rule = room.min.x + list_width + kGutter;
  ui.place({room.min, {rule - kGutter, room.max.y}}, kit::Flow::Column,
           [&](kit::Ui& pane) { kit::scroll_area(pane, "pages", {}, list); });
  ui.painter().vline(rule, room.min.y, room.max.y, ui.palette().separator);
  ui.place({{rule + kGutter, room.min.y}, room.max}, kit::Flow::Column,
           [&](kit::Ui& pane) { kit::scroll_area(pane, page_key, {}, page); });
}

}  // namespace qm::ui
