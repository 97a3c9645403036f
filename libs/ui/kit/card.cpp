/*
 * Wraps the body in an outlined frame and returns the frame's rectangle.
 */
#include "ui/kit/card.h"

namespace qm::ui::kit {

Rect card(Ui& ui, Stroke border, Body body) {
  return ui.frame({.margin = Margin::all(6), .outline = border, .radius = kControlRadius}, body);
}

}  // namespace qm::ui::kit
