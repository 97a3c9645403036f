/*
 * Turns a widget's response into the colours, outline and width that it is drawn with. The face
 * painters choose palette colours from a `ControlState`, and `paint_face` skips a face, paints it
 * afresh or hands it to the face cache. Reading the hover amount runs an animation, so it may ask
 * for another frame.
 */
#include "ui/kit/core/control_look.h"

#include <algorithm>

#include "ui/kit/core/state.h"

namespace qm::ui::kit {

double hover_amount(const Response& response) {
  return response.context->animate(response.id.with("hover"), response.hovered);
}

ControlState::ControlState(const Response& response)
    : hover(hover_amount(response)), held(response.held), focused(response.focused) {}

Stroke control_outline(const Response& response) {
  return control_outline(response.context->palette(), ControlState(response));
}

Stroke control_outline(const Palette& palette, const ControlState& state) {
  if (state.focused || state.held) return {1, palette.accent};
  const Rgba8 resting = mix_colour(palette.border, palette.border_strong, 0.6);
  // The hover covers the rest of the way from `resting`: at 0.5 the outline is about 0.8 of the
  // way from `border` to `border_strong`.
  return {1, mix_colour(resting, palette.border_strong, state.hover)};
}

void paint_button_face(const Painter& painter, const Rect& rect, const ControlState& state) {
  const Palette& palette = painter.palette();
  const Rgba8 fill = state.held ? palette.pressed : mix_colour(palette.control, palette.hover, state.hover);
  painter.rect(rect, kControlRadius, fill, control_outline(palette, state));
}

void paint_flat_face(const Painter& painter, const Rect& rect, const ControlState& state, bool selected,
                     double radius) {
  const Palette& palette = painter.palette();
  Rgba8 fill =
      selected ? mix_colour(palette.selected, palette.selected_hover, state.hover) : faded(palette.hover, state.hover);
  // Being held replaces either fill but, unlike in `control_outline`, leaves the outline alone.
  if (state.held) fill = palette.pressed;
  const Rgba8 outline = state.focused ? palette.accent : selected ? palette.selected_border : kTransparent;
  painter.rect(rect, radius, fill, {1, outline});
}

void paint_field_face(const Painter& painter, const Rect& rect, const ControlState& state) {
  painter.rect(rect, kControlRadius, painter.palette().field, control_outline(painter.palette(), state));
}

void paint_face(const Ui& ui, const Rect& rect, Look look, bool settled,
                FunctionRef<void(const Painter&, const Rect&)> paint, double reach) {
  const Painter& painter = ui.painter();
  if (!painter.clip().overlaps(rect.expanded(reach))) return;
  if (!settled) return paint(painter, rect);
  // The theme joins the cache key, or a face cached under one theme would be shown under another.
  look.with(ui.ctx().theme());
  ui.ctx().state().faces.paint(painter, rect, look, paint);
}

// A positive `width` is taken as it is, even below `kControlMinWidth`. Otherwise, outside
// stretching layouts and wrapping rows, a natural 200 with 120 available gives 120, or the minimum
// if that is larger.
double field_width(const Ui& ui, double width, double natural) {
  if (width > 0) return width;
  if (width == kFill || ui.stretches_fields()) return std::max(ui.stretch_width(natural), kControlMinWidth);
  if (ui.flow() == Flow::WrappingRow) return natural;
  return std::max(std::min(natural, ui.available_width()), kControlMinWidth);
}

Response draw_enabled_if(Ui& ui, bool enabled, FunctionRef<Response()> draw) {
  Response response;
  ui.enabled_if(enabled, [&](Ui&) { response = draw(); });
  return response;
}

}  // namespace qm::ui::kit
