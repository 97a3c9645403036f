#pragma once

#include <optional>
#include <string_view>

#include "ui/kit/buttons.h"
#include "ui/kit/ui.h"

// A popup opened from within another stacks on it; any other replaces what is open. Popups close on Escape, on a press
// outside them (which nothing else gets), and when a frame does not draw them. The arrow keys and Enter work in them.

namespace qm::ui::kit {

enum class Placement : std::uint8_t { Below, Beside };

struct PopupOptions {
  Placement placement = Placement::Below;
  /// It is as wide as its content needs, within these.
  double min_width = 0;
  double max_width = 480;
  /// Taller content scrolls.
  double max_height = kInfinity;
  Margin margin = Margin::all(kMenuMargin);
  Vec2 spacing{8, 0};
};

void open_popup(Context& context, Id id);
bool is_popup_open(const Context& context, Id id);
bool any_popup_open(const Context& context);
/// Closes every popup, as choosing a menu item does.
void close_popups(Context& context);

/// Draws the popup `id` next to `anchor` if it is open, and says whether it was.
bool popup(Context& context, Id id, const Rect& anchor, Body body, const PopupOptions& options = {});

/// The popup that a click on `opener` opens. Its id is the opener's.
bool popup_on_click(const Response& opener, Body body, const PopupOptions& options = {});

/// The menu that a secondary click on `target` opens at the pointer.
bool context_menu(const Response& target, Body body);

/// A tooltip of any content, once the pointer has rested on `target`.
void tooltip(const Response& target, Body body);

struct MenuItemOptions {
  std::string_view shortcut = {};
  bool enabled = true;
  std::optional<bool> checked = {};
  std::optional<PaintIcon> icon = {};
};

/// A click closes every popup.
Response menu_item(Ui& ui, std::string_view text, const MenuItemOptions& options = {});

/// An item that opens `body` beside it while it is hovered.
Response submenu(Ui& ui, std::string_view text, Body body, const MenuItemOptions& options = {});

/// A row of `menu`s. While one is open, moving to another opens that.
void menu_bar(Ui& ui, Body menus);
/// A title in a menu bar. `body` runs only while it is open.
Response menu(Ui& ui, std::string_view title, Body body);

}  // namespace qm::ui::kit
