#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "ui/kit/id.h"
#include "ui/kit/rect.h"

namespace qm::ui::kit {

class Context;

enum class WidgetKind : std::uint8_t {
  Label,
  Button,
  Link,
  Checkbox,
  RadioButton,
  SelectableLabel,
  ComboBox,
  CollapsingHeader,
  MenuItem,
  TextField,
  Slider,
  DragValue,
  ColourButton,
  Image,
  Window,
  Other,
};

/// What a widget says about itself. A frame's records are how tests find widgets by their labels.
struct WidgetRecord {
  WidgetKind kind = WidgetKind::Other;
  std::string label;
  Rect rect;
  /// The part of the screen in which it can show; a widget that is scrolled away lies outside it.
  Rect clip;
  bool enabled = true;
  std::optional<bool> selected;
  /// The text shown by a field, slider, drag value, colour button or combo box.
  std::string value;
};

/// What the user did to a widget in this frame. A disabled widget reports nothing but `contains_pointer`.
struct Response {
  Context* context = nullptr;
  Id id;
  Rect rect;
  Rect clip;
  bool enabled = true;

  /// The pointer is within it and no other layer is in between, whatever is being dragged.
  bool contains_pointer = false;
  /// It would get a click now: no later widget lies over it and nothing else is being dragged.
  bool hovered = false;
  /// The primary button went down on it and is still down.
  bool held = false;
  /// By the primary button, or by Enter or Space while it has the keyboard. A double click's second click sets both.
  bool clicked = false;
  bool double_clicked = false;
  bool secondary_clicked = false;
  bool drag_started = false;
  bool dragged = false;
  bool drag_stopped = false;

  /// It has the keyboard.
  bool focused = false;
  bool lost_focus = false;
  /// Its value was changed in this frame.
  bool changed = false;
  /// An edit is over, so this is the moment for its one command: a drag was released, a text field was left other
  /// than by Escape, a box was ticked.
  bool committed = false;
  /// Enter was pressed in a text field.
  bool entered = false;

  /// Whether it was clicked or changed: `if (button(ui, "Save"))`.
  explicit operator bool() const { return clicked || changed; }

  /// Shows `text` once the pointer has rested on the widget, also a disabled one. An empty text shows nothing.
  Response tooltip(std::string_view text) const;

  /// Adds the widget to the frame's records, when those are kept. Hand-drawn widgets call it themselves.
  Response describe(WidgetKind kind, std::string_view label, std::optional<bool> selected = {},
                    std::string_view value = {}) const;
};

}  // namespace qm::ui::kit
