#pragma once

#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "ui/kit/ui.h"

// Every field here holds its value itself while it is being edited and writes it to its argument in each frame. So a
// panel passes a fresh copy of the model's value, and runs one command when the edit is over:
//
//     double opacity = material.opacity;
//     if (slider(ui, "Opacity", opacity, {.max = 1}).committed) set_opacity(opacity);
//
// A field's `name` is not shown: it is its id and the label of its record. A width of 0 lets the layout decide.

namespace qm::ui::kit {

struct TextFieldOptions {
  /// Shown while the field is empty.
  std::string_view hint = {};
  double width = 0;
  double height = kControlHeight;
  /// More than one makes Enter start a new line, and Ctrl+Enter leave the field.
  int lines = 1;
  Font font = kBodyFont;
  /// Takes the keyboard, with all its text selected, in the frame in which it appears.
  bool autofocus = false;
  /// Takes the keyboard now.
  bool focus = false;
};

/// Reports `changed` as the user types and `lost_focus` when it is left: with `committed` unless by Escape, which puts
/// the old text back, and with `entered` when by Enter.
Response text_field(Ui& ui, std::string_view name, std::string& text, const TextFieldOptions& options = {});

struct SliderOptions {
  double min = 0;
  double max = 1;
  /// 0 picks the roundest value under the pointer.
  double step = 0;
  /// Equal distances along the track multiply the value by equal factors; `min` must be above 0.
  bool logarithmic = false;
  /// The text beside the slider; without one there is none.
  std::function<std::string(double)> format = {};
  /// Reads what is typed over that text; without it, a plain number is read.
  std::function<std::optional<double>(std::string_view)> parse = {};
  double width = 0;
};

/// Reports `committed` once, when the button is released, or when a value typed over its text is entered.
Response slider(Ui& ui, std::string_view name, double& value, const SliderOptions& options);

struct DragValueOptions {
  double min = -kInfinity;
  double max = kInfinity;
  /// The change for each point dragged.
  double speed = 1;
  int decimals = 0;
  std::string_view prefix = {};
  std::string_view suffix = {};
  double width = 0;
  double height = kControlHeight;
  /// Takes the keyboard now.
  bool focus = false;
};

/// A number that is dragged sideways, or clicked and typed (with a point or a comma). Reports `committed` when a drag
/// is released or another number was typed.
Response drag_value(Ui& ui, std::string_view name, double& value, const DragValueOptions& options = {});
Response drag_value(Ui& ui, std::string_view name, int& value, const DragValueOptions& options = {});

/// A swatch that opens a picker for red, green and blue; alpha is kept. Reports `committed` when a drag in the picker
/// is released or a code was typed.
Response colour_button(Ui& ui, std::string_view name, Rgba8& colour, Vec2 size = {44, 22});

struct ComboOptions {
  double width = 0;
  double height = kControlHeight;
};

/// A drop-down that shows `current`; `list` fills it with `selectable`s while it is open.
Response combo(Ui& ui, std::string_view name, std::string_view current, Body list, const ComboOptions& options = {});

/// A drop-down of texts. Returns the index of another one when that is chosen; `current` may be out of range.
std::optional<std::size_t> combo(Ui& ui, std::string_view name, std::span<const std::string> choices,
                                 std::size_t current, const ComboOptions& options = {});

}  // namespace qm::ui::kit
