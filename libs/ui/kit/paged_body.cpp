/*
 * Splits the available room into a list of fixed width and a page that takes the rest, both
 * scrolling, with an upright rule between them.
 */
#include "ui/kit/paged_body.h"

#include "ui/kit/scroll_area.h"

namespace qm::ui::kit {

void paged_body(Ui& ui, double list_width, Body list, Id page_key, Body page) {
  constexpr double kGutter = 10;
  const Rect room = ui.available();
  // In a room that begins at 0, a list of 200 puts the rule at 210 and the page at 220.
  const double rule = room.min.x + list_width + kGutter;
  ui.place({room.min, {rule - kGutter, room.max.y}}, Flow::Column,
           [&](Ui& pane) { scroll_area(pane, "pages", {}, list); });
  ui.painter().vline(rule, room.min.y, room.max.y, ui.palette().separator);
  ui.place({{rule + kGutter, room.min.y}, room.max}, Flow::Column,
           [&](Ui& pane) { scroll_area(pane, page_key, {}, page); });
}

}  // namespace qm::ui::kit
