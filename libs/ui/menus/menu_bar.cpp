/*
 * Draws the menu bar from the static menu tree and goes down into submenus by recursion. Each
 * entry's row asks the dispatcher why its command is refused, so greying, tooltip and check mark
 * are current whenever a menu is drawn. A click does not run the command here: it is queued until
 * the window shows the menu closed.
 */
#include "ui/menus/menu_bar.h"

#include "ui/app/bindings.h"
#include "ui/app/gui_app.h"
#include "ui/icons/icon.h"
#include "ui/kit/kit.h"
#include "ui/menus/dispatch.h"
#include "ui/menus/menu_tree.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

constexpr double kBarHeight = 24;
constexpr double kRuleHeight = 7;

void submenu_body(GuiApp& app, kit::Ui& ui, const MenuNode& menu) {
  const std::vector<MenuNode> children = menu_children(app, menu);
  // A menu with nothing in it still shows one greyed row.
  if (children.empty()) kit::menu_item(ui, tr_menu("(empty)"), {.enabled = false});
  for (std::size_t i = 0; i < children.size(); ++i) {
    const MenuNode& child = children[i];
    // The first child has no neighbour above it, so a menu never opens with a rule.
    if (i > 0 && child.section != children[i - 1].section) menu_rule(ui);
    if (child.is_menu()) {
      kit::submenu(ui, menu_item_label(child), [&](kit::Ui& inner) { submenu_body(app, inner, child); });
    } else if (command_menu_item(app, ui, child.command, menu_item_label(child),
                                 menu_item_checked(app, child.command))) {
      choose_once_menus_close(app, child.command);
    }
  }
}

}  // namespace

void menu_bar(GuiApp& app, kit::Ui& ui) {
  // A panel's edge takes a point of its size, and here it must not show.
  const kit::PanelOptions options{
      .size = kBarHeight + 1, .margin = kit::Margin::symmetric(6, 0), .edge = ui.palette().panel};
  kit::panel(ui, "hxd_menubar", kit::Side::Top, options, [&](kit::Ui& panel) {
    kit::menu_bar(panel, [&](kit::Ui& bar) {
      for (const MenuNode& menu : menu_tree()) {
        kit::menu(bar, menu_item_label(menu), [&](kit::Ui& inner) { submenu_body(app, inner, menu); });
      }
    });
  });
}

bool command_menu_item(const GuiApp& app, kit::Ui& ui, std::string_view command, std::string_view text,
                       std::optional<bool> checked) {
  const Refusal reason = menu_command_refusal(app, command);
  const std::string shortcut = command_shortcut(app.ui_state.prefs, command).value_or("");
  kit::MenuItemOptions options{.shortcut = shortcut, .enabled = !reason, .checked = checked};

  const std::optional<Icon> icon = command_icon(command);
  const auto paint = [&](const kit::Painter& painter, const kit::Rect& rect) { icon_paint(painter, rect, *icon); };
  // This asks whether the command has a check mark at all, not whether it is on: an unticked one
  // also goes without its icon. The paint function dereferences the icon, so it is handed over
  // only when there is one.
  if (icon && !checked) options.icon = paint;
  return kit::menu_item(ui, text, options).tooltip(reason.value_or("")).clicked;
}

void menu_rule(kit::Ui& ui) {
  const kit::Rect rect = ui.allocate({ui.stretch_width(0), kRuleHeight});
  // With a height of 7 the line lies 3 below the top, in the middle of the strip.
  ui.painter().hline(rect.min.x + 6, rect.max.x - 6, rect.min.y + (kRuleHeight - 1) / 2, ui.palette().separator);
}

}  // namespace qm::ui
