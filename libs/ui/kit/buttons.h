#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/kit/labels.h"
#include "ui/kit/ui.h"

namespace qm::ui::kit {

/// Paints a small picture into a square.
using PaintIcon = FunctionRef<void(const Painter&, const Rect&)>;

enum class ButtonStyle : std::uint8_t {
  Normal,
  /// In the accent colour: what the dialog is for.
  Primary,
  /// No background until it is hovered.
  Flat,
  /// 20 points high, for list rows.
  Small,
};

struct ButtonOptions {
  ButtonStyle style = ButtonStyle::Normal;
  bool enabled = true;
  /// Makes it a toggle that shows this state.
  std::optional<bool> selected = {};
  /// The least width, or `kFill`.
  double width = 0;
};

Response button(Ui& ui, const Text& text, const ButtonOptions& options = {});

/// A flat square with a picture, 20 points unless `options.width` says otherwise. `name` is its tooltip and its label.
Response icon_button(Ui& ui, std::string_view name, PaintIcon paint, const ButtonOptions& options = {});

Response checkbox(Ui& ui, const Text& text, bool& checked);
/// `clicked` says that it was chosen.
Response radio(Ui& ui, const Text& text, bool selected);

template <class T>
Response radio(Ui& ui, const Text& text, T& current, const T& value) {
  Response response = radio(ui, text, current == value);
  response.changed = response.committed = response.clicked && current != value;
  if (response.changed) current = value;
  return response;
}

/// One choice among several: across a column, or as wide as its text in a row. In a popup a click closes the popup.
Response selectable(Ui& ui, const Text& text, bool selected);

/// Joined toggles of which one is on. Returns the index of another one when that is clicked.
std::optional<std::size_t> segmented(Ui& ui, std::span<const std::string_view> labels, std::size_t current);

/// The width of one level of a tree, and of the place of its chevron.
inline constexpr double kTreeIndent = 14;

struct TreeRowOptions {
  int depth = 0;
  bool selected = false;
  /// Gives the row a chevron that shows this state.
  std::optional<bool> open = {};
  double height = 22;
};

struct TreeRow {
  Response response;
  /// The chevron was clicked.
  bool toggled = false;
  /// What is left for the caller to paint and to put controls in, right of the indent and the chevron's place.
  Rect content;
};

/// The background and chevron of a row of a list or tree, across the available width. It senses clicks and drags.
TreeRow tree_row(Ui& ui, Id key, std::string_view name, const TreeRowOptions& options = {});

/// The header of a tray's panel: a rule, a chevron and a title. A click flips `open`.
Response section_header(Ui& ui, std::string_view title, bool& open);

enum class Initially : std::uint8_t { Closed, Open };

/// A header that remembers whether it is open, and `body` below it while it is.
Response collapsing(Ui& ui, std::string_view title, Initially initially, Body body);

/// For hand-drawn widgets: the fading hover, pressed and selected background of a flat button.
void paint_flat_background(Ui& ui, const Response& response, bool selected, double radius = kControlRadius);
/// For hand-drawn widgets: the 16-point box of a check box.
void paint_check_box(Ui& ui, const Response& response, const Rect& box, bool checked);

}  // namespace qm::ui::kit
