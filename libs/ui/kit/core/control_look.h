#pragma once

#include "ui/kit/core/faces.h"
#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// From 0 to 1 as the pointer comes onto a widget.
double hover_amount(const Response& response);

/// How a control is being used, as far as its face shows it.
struct ControlState {
  /// From 0 to 1 as the pointer comes onto it.
  double hover = 0;
  bool held = false;
  bool focused = false;

  explicit ControlState(const Response& response);
  /// Whether it stays as it is until something happens to it.
  bool settled() const { return hover == 0 || hover == 1; }
};

/// The outline of a button or a field: stronger under the pointer, in the accent colour while it is in use.
Stroke control_outline(const Response& response);
Stroke control_outline(const Palette& palette, const ControlState& state);

/// The background of an ordinary button or a drop-down.
void paint_button_face(const Painter& painter, const Rect& rect, const ControlState& state);

/// The background of a flat button: lit as it is hovered, pressed or `selected`.
void paint_flat_face(const Painter& painter, const Rect& rect, const ControlState& state, bool selected, double radius);

/// The background of something that is typed into.
void paint_field_face(const Painter& painter, const Rect& rect, const ControlState& state);

/// Paints a widget's face at `rect` with `paint`, unless all of `rect` grown by `reach` is out of sight. While the
/// widget is `settled`, a face that it painted in the frame before, in the same place and for the same `look`, is
/// copied instead: `look` holds all that the face shows but its place.
void paint_face(const Ui& ui, const Rect& rect, Look look, bool settled,
                FunctionRef<void(const Painter&, const Rect&)> paint, double reach = 0);

/// The width of a field that was asked to be `width` wide, where 0 leaves it to the layout.
double field_width(const Ui& ui, double width, double natural);

/// Draws a widget that has an enabled flag of its own.
Response draw_enabled_if(Ui& ui, bool enabled, FunctionRef<Response()> draw);

}  // namespace qm::ui::kit
