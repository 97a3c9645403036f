/*
 * Draws the whole ribbon in one pass: the docked panel, the overlay of a collapsed ribbon and the
 * keytips. `ribbon_ui` first empties the recorded rectangles, which the drawing then fills again,
 * and at the end drops the item that a keytip asked for. Changes to the layout, such as the pin's,
 * are put off until the drawing is over.
 */
#include "ui/ribbon/ribbon.h"

#include <algorithm>

#include "ui/app/after_drawing.h"
#include "ui/app/gui_app.h"
#include "ui/kit/popups.h"
#include "ui/kit/windows.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/groups.h"
#include "ui/ribbon/keyboard.h"
#include "ui/ribbon/state.h"
#include "ui/ribbon/tab_row.h"

namespace qm::ui {
namespace {

void draw_pin(GuiApp& app, kit::Ui& ui, const kit::Rect& overlay) {
  const kit::Rect rect = kit::Rect::anchored(overlay.max - Vec2{8, 4}, kit::kBottomRight, {24, 22});
  const kit::Response pin = ui.interact("hxd_ribbon_pin", rect, kit::Sense::Click);
  kit::paint_flat_background(ui, pin, false);
  icon_paint(ui.painter(), kit::Rect::from_centre(rect.centre(), {16, 16}), Icon::Pin);
  pin.tooltip(tr("ribbon.pin_tip")).describe(kit::WidgetKind::Button, tr("ribbon.pin"));
  // Recorded like any other item, so that the pin appears among the reported rectangles.
  app.state<RibbonState>().item_rects.emplace_back("ribbon_pin", rect);
  // Expanding the ribbon changes the panel's height, so it must not happen halfway through a pass.
  if (pin.clicked) run_after_drawing(app, "ribbon_pin", Json());
}

/// The groups of a collapsed ribbon, over the view until the user presses elsewhere.
void draw_overlay(GuiApp& app, kit::Context& context, const RibbonTab& tab, const kit::Rect& tab_row) {
  const kit::Rect rect = kit::Rect::from_size(tab_row.at(kit::kBottomLeft), {tab_row.width(), kRibbonBodyHeight});
  const auto pressed_elsewhere = [&](const kit::ButtonState& button) {
    // The tab row counts as inside, so a press on a tab does not fold the overlay away.
    return button.pressed && !rect.united(tab_row).contains(button.press_position);
  };
  // An open popup may reach beyond the overlay, so presses are ignored while there is one. After a
  // press elsewhere the overlay is still drawn this once.
  if (!kit::any_popup_open(context) && std::ranges::any_of(context.input().buttons, pressed_elsewhere)) {
    app.state<RibbonState>().overlay = false;
  }
  kit::floating_area(context, "hxd_ribbon_overlay", rect, [&](kit::Ui& ui) {
    // The clip begins at the overlay's top edge, which keeps the shadow off the tab row.
    ui.painter().clipped({rect.min, context.screen().max}).shadow(rect, 0);
    ribbon_body(app, ui, tab, rect);
    ui.painter().hline(rect.min.x, rect.max.x, rect.max.y - 1, ui.palette().border);
    draw_pin(app, ui, rect);
  });
}

void draw_ribbon(GuiApp& app, kit::Ui& ui) {
  const std::vector<RibbonTab> tabs = ribbon_tabs(app);
  const RibbonTab& active = active_ribbon_tab(app, tabs);
  const bool collapsed = app.ui_state.ribbon.collapsed;
  // Taken before the panel claims its space, because the overlay needs the same row afterwards.
  const kit::Rect row = kit::Rect::from_size(ui.available().min, {ui.available_width(), kTabRowHeight});
  const kit::PanelOptions options{.size = kTabRowHeight + (collapsed ? 0 : kRibbonBodyHeight)};
  kit::panel(ui, "hxd_ribbon", kit::Side::Top, options, [&](kit::Ui& panel) {
    if (!collapsed)
      ribbon_body(app, panel, active, kit::Rect::from_size(row.at(kit::kBottomLeft), {row.width(), kRibbonBodyHeight}));
    draw_tab_row(app, panel, tabs, active, row);
  });
  if (app.state<RibbonState>().overlay) draw_overlay(app, ui.ctx(), active, row);
  // Comes last, when the tabs and items of this pass have all recorded their rectangles.
  draw_keytips(app, ui.ctx());
}

}  // namespace

void ribbon_ui(GuiApp& app, kit::Ui& ui) {
  RibbonState& state = app.state<RibbonState>();
  const bool shown = app.ui_state.prefs.toolbar_style == ToolbarStyle::Ribbon;
  state.tab_rects.clear();
  state.item_rects.clear();
  // An overlay makes sense only for a collapsed ribbon that is shown. Clearing it here also covers
  // preferences that were changed elsewhere.
  if (!shown || !app.ui_state.ribbon.collapsed) state.overlay = false;
  if (shown) draw_ribbon(app, ui);
  // A request lasts for one pass. If no item took it, it must not open a list when that item turns
  // up later.
  state.requested_item.clear();
}

}  // namespace qm::ui
