/*
 * Places texts, links, rules and images in a `Ui` and paints them. Labels and links share one
 * route: `natural_fit` picks wrapping or an ellipsis from the flow, and `place_text` measures,
 * allocates and paints with that same fit, so that the painted block fills the room it was given.
 * Headings and notes are labels in another style, and in a plain row a label becomes a truncated
 * one.
 */
#include "ui/kit/labels.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "base/text.h"
#include "ui/kit/core/control_look.h"

namespace qm::ui::kit {
namespace {

Response place_text(Ui& ui, const Text& text, TextFit fit, Sense sense) {
  const Response response = ui.allocate(text.text, ui.painter().text_size(text.text, text.font, fit), sense);
  const Rgba8 colour = text.colour_in(ui.palette());
  Look look(FaceKind::Label);
  // Holds everything the painting below depends on besides its place; a new property that changes
  // the painting belongs here too.
  look.with(colour).with(text.font).with(fit.width).with(fit.overflow).with(text.text);
  paint_face(ui, response.rect, std::move(look), true, [&](const Painter& painter, const Rect& rect) {
    painter.text(rect.min, kTopLeft, text.text, text.font, colour, fit);
  });
  return response;
}

/// In a wrapping row a text that does not fit moves to the next line, where there is more room.
TextFit natural_fit(const Ui& ui) {
  // With 30 points left on the line and 200 used so far, the text is measured at 200 instead of
  // being squeezed into 30.
  if (ui.flow() == Flow::WrappingRow) return {std::max(ui.available_width(), ui.used_size().x), Overflow::Wrap};
  return {ui.available_width(), ui.flow() == Flow::Row ? Overflow::Ellipsis : Overflow::Wrap};
}

}  // namespace

Text Text::in(Font other) const {
  Text changed = *this;
  // The copy shares `kept_`, so its view of a kept string outlives the text it was copied from.
  changed.font = other;
  return changed;
}

Text Text::in(Rgba8 Palette::*other) const {
  Text changed = *this;
  changed.role = other;
  // A plain colour would win over the role in `colour_in`, so it has to go.
  changed.colour.reset();
  return changed;
}

Text Text::in(Rgba8 other) const {
  Text changed = *this;
  changed.colour = other;
  return changed;
}

Response label(Ui& ui, const Text& text) {
  if (ui.flow() == Flow::Row) return truncated_label(ui, text);
  return place_text(ui, text, natural_fit(ui), Sense::Hover).describe(WidgetKind::Label, text.text);
}

Response truncated_label(Ui& ui, const Text& text) {
  const Response response = place_text(ui, text, {ui.available_width()}, Sense::Hover);
  // Measured again without a fit, and just for a text under the pointer, to tell whether something
  // was cut off.
  if (response.contains_pointer && ui.painter().text_size(text.text, text.font).x > response.rect.width()) {
    response.tooltip(text.text);
  }
  return response.describe(WidgetKind::Label, text.text);
}

Response heading(Ui& ui, std::string_view text) { return label(ui, Text(text).heading()); }
Response note(Ui& ui, std::string_view text) { return label(ui, Text(text).small().weak()); }

Response link(Ui& ui, const Text& text) {
  const Response response = place_text(ui, text.in(&Palette::link), natural_fit(ui), Sense::Click);
  if (response.hovered) ui.ctx().set_cursor(Cursor::PointingHand);
  if (response.hovered || response.focused) {
    ui.painter().hline(response.rect.min.x, response.rect.max.x, response.rect.max.y - 2, ui.palette().link);
  }
  return response.describe(WidgetKind::Link, text.text);
}

void separator(Ui& ui) {
  if (ui.flow() == Flow::Column) {
    const Rect rect = ui.allocate({ui.stretch_width(0), 9});
    ui.painter().hline(rect.min.x, rect.max.x, rect.min.y + 4, ui.palette().separator);
    return;
  }
  // It takes no height of its own, and so lies on the row's middle line.
  const Rect middle = ui.allocate({1, 0});
  // The line's lower end mirrors its upper one: with the middle at 20 and the top at 8 it runs
  // from 10 to 30.
  const double top = ui.available().min.y;
  ui.painter().vline(middle.min.x, top + 2, 2 * middle.min.y - top - 2, ui.palette().separator);
}

Response image(Ui& ui, const Texture& texture, Vec2 size, Sense sense) {
  const Response response = ui.allocate("image", size, sense);
  ui.painter().image(texture, response.rect);
  return response.describe(WidgetKind::Image, "");
}

}  // namespace qm::ui::kit
