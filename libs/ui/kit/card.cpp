#include "ui/kit/card.h"

#include <utility>

#include "ui/kit/core/pieces.h"

namespace qm::ui::kit {

Rect card(Ui& ui, Stroke border, std::uint64_t version, Body body) {
  Look look(FaceKind::Card);
  look.with(border.width).with(border.colour).with(version);
  return paint_as_one_piece(ui, "card", std::move(look), [&](Ui& outside) {
    return outside.frame({.margin = Margin::all(6), .outline = border, .radius = kControlRadius}, body);
  });
}

}  // namespace qm::ui::kit
