#pragma once

#include <optional>
#include <span>
#include <string_view>

#include "ui/kit/ui.h"

namespace qm::ui::kit {

struct WindowOptions {
  /// Of the content.
  double width = 380;
  /// With a height the user can resize the window, and `body` lays out within it (see `scroll_area`). Without one the
  /// window fits its content, which scrolls if the screen is too small.
  std::optional<double> height = {};
  /// Where on the screen it first appears.
  Anchor anchor = kCentre;
  /// Where its top edge first lies, in points below the top of the screen, when not where the anchor puts it.
  std::optional<double> top = {};
};

/// A floating window that is dragged by its title. It is drawn while `open`, which its close button clears.
void window(Context& context, Id id, std::string_view title, bool& open, const WindowOptions& options, Body body);

/// A centred dialog under the heading `title`, which keeps the pointer and the keyboard from all that lies behind it
/// for as long as it is drawn. Tab moves between its widgets. Escape is the caller's to take.
void modal(Context& context, Id id, std::string_view title, double width, Body body);

/// A bare layer over `rect`, above the docked panels. Unlike a popup it leaves the rest of the window in use.
void floating_area(Context& context, Id id, const Rect& rect, Body body);

struct DialogButton {
  std::string_view text;
  bool enabled = true;
};

/// A dialog's last row: right-aligned buttons, the first of them primary. Returns the index of the one clicked.
std::optional<std::size_t> dialog_buttons(Ui& ui, std::span<const DialogButton> buttons);
std::optional<std::size_t> dialog_buttons(Ui& ui, std::initializer_list<DialogButton> buttons);

enum class DialogAnswer : std::uint8_t { Accept, Decline };

/// A dialog's two buttons. Escape declines. None while the user has not answered.
std::optional<DialogAnswer> answer_row(Ui& ui, DialogButton accept, std::string_view decline);

enum class Side : std::uint8_t { Left, Top, Right, Bottom };

struct PanelOptions {
  /// Its width at the left or right, its height at the top or bottom. A height of 0 fits the content.
  double size = 0;
  /// When `max_size` is the larger, the user can drag its inner edge between the two.
  double min_size = 0;
  double max_size = 0;
  Margin margin = {};
  /// The palette's `panel` and `border` unless given.
  std::optional<Rgba8> fill = {};
  std::optional<Rgba8> edge = {};
};

/// Docks a panel at one side of the room left in `ui`, which keeps the rest. Returns the panel's rectangle.
Rect panel(Ui& ui, Id key, Side side, const PanelOptions& options, Body body);

}  // namespace qm::ui::kit
