/*
 * Paints the parts that ribbon items have in common: button faces, check boxes and field captions.
 * Small buttons and check boxes share one centre for the mark and one inset for the label, so they
 * line up when stacked in a column. Captions are measured and painted with the same width
 * function, which keeps the space reserved for a field equal to the space it gets.
 */
#include "ui/ribbon/faces.h"

#include <cmath>

#include "ui/ribbon/fitting.h"

namespace qm::ui {
namespace {

/// Where the icon of a small button, or a check box, has its centre.
Vec2 mark_centre(const kit::Rect& rect) { return rect.at(kit::kLeftCentre) + Vec2{kRowLabelInset / 2, 0}; }

void paint_row_label(const kit::Painter& painter, const kit::Rect& rect, std::string_view label, Rgba8 colour) {
  painter.text(rect.at(kit::kLeftCentre) + Vec2{kRowLabelInset, 0}, kit::kLeftCentre, label, kit::kBodyFont, colour);
}

}  // namespace

void paint_button_face(const kit::Painter& painter, const kit::Rect& rect, const CommandState& command, ItemSize size,
                       Arrow arrow) {
  const kit::Palette& palette = painter.palette();
  const Rgba8 colour = command.enabled() ? palette.text : palette.text_weak;
  // The arrow's place for small and icon buttons: centred in the strip of kArrowWidth at the right
  // edge. A large button replaces it below.
  Vec2 arrow_centre = rect.at(kit::kRightCentre) - Vec2{kArrowWidth / 2, 0};
  if (size == ItemSize::Large) {
    const kit::Rect icon = kit::Rect::anchored(rect.at(kit::kTopCentre) + Vec2{0, 6}, kit::kTopCentre, {32, 32});
    paint_command_icon(painter, icon, command);
    // With an arrow the label moves 5 points left, and the arrow's centre goes 7 points past the
    // label's painted end, so the two together look centred under the icon.
    const Vec2 top = icon.at(kit::kBottomCentre) + Vec2{arrow == Arrow::With ? -5.0 : 0.0, 6};
    arrow_centre =
        painter.text(top, kit::kTopCentre, command.label, kit::kSmallFont, colour).at(kit::kRightCentre) + Vec2{7, 0};
  } else {
    paint_command_icon(painter, kit::Rect::from_centre(mark_centre(rect), {20, 20}), command);
    if (size == ItemSize::Small) paint_row_label(painter, rect, command.label, colour);
  }
  if (arrow == Arrow::With) kit::paint_triangle(painter, arrow_centre, kit::Direction::Down, palette.text_secondary);
}

void paint_check_face(kit::Ui& ui, const kit::Response& response, std::string_view label, Rgba8 label_colour,
                      bool checked) {
  kit::paint_check_box(ui, response, kit::Rect::from_centre(mark_centre(response.rect), {16, 16}), checked);
  paint_row_label(ui.painter(), response.rect, label, label_colour);
  response.describe(kit::WidgetKind::Checkbox, label, checked);
}

double caption_width(const kit::Painter& painter, std::string_view caption) {
  // Rounded up so that the field starts on a whole point: a text 41.3 wide takes 42 + 12 = 54. Of
  // the 12, paint_caption uses 4 before the text, which leaves about 8 after it.
  return std::ceil(painter.text_size(caption, kit::kBodyFont).x) + 12;
}

kit::Rect paint_caption(const kit::Painter& painter, const kit::Rect& rect, std::string_view caption) {
  painter.text(rect.at(kit::kLeftCentre) + Vec2{4, 0}, kit::kLeftCentre, caption, kit::kBodyFont,
               painter.palette().text_secondary);
  return rect.shrunk({caption_width(painter, caption), 2, 0, 2});
}

}  // namespace qm::ui
