/*
 * Draws the row from left to right and passes clicks on it to the rest of the app. A `TabRow`
 * carries the cursor `x`, which `next` moves past a widget, so the order of the draw calls is the
 * order on screen, and what comes first leaves less room for what follows. The quick-access
 * buttons are placed first, `tab_fit` then divides the remaining room among the tabs, and the
 * collapse chevron has its place at the right end worked out beforehand. The drawn rectangles are
 * noted in `RibbonState` under a name, and choosing a tab takes effect through `after_drawing`,
 * not in the middle of the frame.
 */
#include "ui/ribbon/tab_row.h"

#include <cmath>

#include "ui/app/after_drawing.h"
#include "ui/app/bindings.h"
#include "ui/app/gui_app.h"
#include "ui/kit/popups.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

constexpr double kEndMargin = 8;
constexpr double kQuickAccessSide = 26;
constexpr double kSmallButtonSide = 24;
constexpr double kStripHeight = 3;
constexpr double kMinListWidth = 136;
constexpr kit::Font kActiveTabFont{13, kit::Face::SemiBold};

/// Clicking the active tab of a collapsed ribbon shows its groups, or hides them again.
void select_tab(GuiApp& app, const RibbonTab& tab, bool was_active) {
  // The lambda keeps the layout pointer and not the tab itself, because the list of tabs is made
  // for one frame and may be gone when this runs.
  after_drawing(app, [layout = tab.layout, was_active](GuiApp& later) {
    RibbonState& state = later.state<RibbonState>();
    // On a collapsed ribbon another tab gives true, and the active tab flips the overlay: shown
    // becomes false, hidden becomes true. On an expanded ribbon the result is false whatever was
    // clicked.
    state.overlay = later.ui_state.ribbon.collapsed && !(was_active && state.overlay);
    set_ribbon_tab(later, *layout);
  });
}

bool is_about_the_garden(const RibbonTab& tab) {
  // `context` is optional. A main tab has none, which equals none of the three kinds, so the
  // answer is false without a separate check.
  const auto context = tab.layout->context;
  return context == ContextKind::Terrain || context == ContextKind::Plant || context == ContextKind::GardenArea;
}

void paint_tab(kit::Ui& ui, const kit::Response& response, const RibbonTab& tab, bool open) {
  const kit::Painter& painter = ui.painter();
  const kit::Palette& palette = ui.palette();
  const kit::Rect& rect = response.rect;
  const Rgba8 accent = is_about_the_garden(tab) ? palette.success : palette.accent;
  const Rgba8 accent_text = is_about_the_garden(tab) ? palette.success_text : palette.link;
  // A contextual tab keeps its tint and the strip along its top whether it is open or not; a main
  // tab has neither.
  if (tab.layout->context) {
    const kit::Rect tinted = rect.shrunk(kit::Margin::symmetric(1, 0));
    painter.rect(tinted, 0, kit::faded(accent, 0.1));
    painter.rect(kit::Rect::from_size(tinted.min, {tinted.width(), kStripHeight}), 0, accent);
  }
  // The open tab counts as not hovered, so the hover wash gives way once a tab opens under the
  // pointer.
  const double hover = ui.ctx().animate(response.id, response.hovered && !open);
  painter.rect(rect.shrunk(kit::Margin::symmetric(2, 4)), kit::kControlRadius, kit::faded(palette.hover, hover));
  const kit::Rect label = painter.text(rect.centre(), kit::kCentre, tab.label, open ? kActiveTabFont : kit::kBodyFont,
                                       open || tab.layout->context ? accent_text : palette.text_secondary);
  if (open) {
    // The bar under an open tab is as wide as its label but at least 12: a label of 7 gets a bar
    // of 12, a label of 40 one of 40.
    const Vec2 size{std::max(label.width(), 12.0), kStripHeight};
    painter.rect(kit::Rect::anchored(rect.at(kit::kBottomCentre), kit::kBottomCentre, size), 2, accent);
  }
}

/// Places the row's widgets from the left.
struct TabRow {
  // The gap is left after the widget, not before it. With `x` at 8, a width of 26 and a gap of 2,
  // the rectangle spans 8 to 34 and `x` becomes 36.
  kit::Rect next(Vec2 size, double gap) {
    const kit::Rect rect = kit::Rect::anchored({x, row.centre().y}, kit::kLeftCentre, size);
    x += size.x + gap;
    return rect;
  }

  void draw_quick_access_button(const CommandState& command) {
    const kit::Rect rect = next({kQuickAccessSide, kQuickAccessSide}, 2);
    // The id comes from the command and not from the position, so a button keeps its identity when
    // others before it are added or removed.
    const kit::Id id = kit::Id("hxd_qat").with(command.id);
    const kit::Response button = sense_button(ui, id, rect, command.enabled());
    kit::paint_flat_background(ui, button, false);
    paint_command_icon(ui.painter(), rect.shrunk(4), command);
    button.tooltip(command_tooltip(command)).describe(kit::WidgetKind::Button, command.label);
    state.item_rects.emplace_back("qat:" + command.id, rect);
    if (button.clicked) run_from_ribbon(app, command.id);

    // The default buttons cannot be removed, so they get no context menu.
    if (is_default_quick_access(command.id)) return;
    // The button itself would not answer while its command is unavailable.
    kit::context_menu(ui.interact(id, rect, kit::Sense::Hover), [&](kit::Ui& menu) {
      if (kit::menu_item(menu, tr("ribbon.qat_remove")))
        run_after_drawing(app, "ribbon_quick_access", {{"remove", command.id}});
    });
  }

  void draw_quick_access() {
    // `value()` relies on `quick_access_ids` having dropped the ids that are not known commands.
    for (const std::string& id : quick_access_ids(app)) draw_quick_access_button(command_state(app, id).value());
    ui.painter().vline(x + 4, row.centre().y - 8, row.centre().y + 8, ui.palette().separator);
    x += 16;
  }

  void draw_tab(const RibbonTab& tab, double width) {
    const kit::Response response =
        ui.interact(kit::Id("hxd_tab").with(tab.id()), next({width, row.height()}, kTabGap), kit::Sense::Click);
    // This compares addresses, so `active` must be an element of `tabs` itself; an equal copy
    // would leave every tab looking closed. On a collapsed ribbon the active tab looks open only
    // while its groups are shown.
    const bool open = &tab == &active && (!app.ui_state.ribbon.collapsed || state.overlay);
    paint_tab(ui, response, tab, open);
    response.describe(kit::WidgetKind::Button, tab.label, open);
    state.tab_rects.emplace_back(tab.id(), response.rect);
    // The double click is tested first, so a frame that reports both kinds of click only toggles
    // the ribbon and does not select the tab as well.
    if (response.double_clicked) {
      run_after_drawing(app, "toggle_ribbon", Json());
    } else if (response.clicked) {
      select_tab(app, tab, &tab == &active);
    }
  }

  void draw_overflow_button(const TabFit& fit) {
    // Width and gap add up to `kOverflowButtonRoom`, so the button moves the cursor by exactly
    // that much.
    const kit::Rect rect = next({kSmallButtonSide, kSmallButtonSide}, kOverflowButtonRoom - kSmallButtonSide);
    const kit::Response button = ui.interact("hxd_tab_overflow", rect, kit::Sense::Click);
    kit::paint_flat_background(ui, button, kit::is_popup_open(ui.ctx(), button.id));
    for (const double offset : {-3.0, 2.0}) {
      kit::paint_chevron(ui.painter(), rect.centre() + Vec2{offset, 0}, kit::Direction::Right,
                         ui.palette().text_secondary);
    }
    button.tooltip(tr("ribbon.more_tabs")).describe(kit::WidgetKind::Button, tr("ribbon.more_tabs"));
    state.item_rects.emplace_back("tab_overflow", rect);
    const auto list_hidden_tabs = [&](kit::Ui& list) {
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        // A visible tab is skipped before any row is drawn for it. Passing false for `was_active`
        // means that a choice from this list shows the groups of a collapsed ribbon and never
        // hides them.
        if (!fit.visible[i] && kit::selectable(list, tabs[i].label, false)) select_tab(app, tabs[i], false);
      }
    };
    kit::popup_on_click(button, list_hidden_tabs, {.min_width = kMinListWidth});
  }

  void draw_tabs(double right) {
    std::vector<TabMeasure> measures;
    for (const RibbonTab& tab : tabs) {
      // Widths are rounded up, so a label of 41.2 counts as 42; with a padding of 10 on either
      // side its tab is 62 wide.
      measures.push_back(
          {std::ceil(ui.painter().text_size(tab.label, kit::kBodyFont).x), tab.layout->context.has_value()});
    }
    // The subtraction yields the index of the active tab, which holds only because `active` lies
    // within the storage of `tabs`. The room offered is what the quick-access bar has left before
    // `right`.
    const TabFit fit = tab_fit(measures, static_cast<std::size_t>(&active - tabs.data()), right - x);
    const auto draw_those = [&](bool contextual) {
      for (std::size_t i = 0; i < tabs.size(); ++i) {
        if (fit.visible[i] && measures[i].contextual == contextual)
          draw_tab(tabs[i], measures[i].label_width + 2 * fit.padding);
      }
    };
    // Two passes over the same list put the main tabs first, then the overflow button, then the
    // contextual tabs, each pass keeping the order of `tabs`.
    draw_those(false);
    if (std::ranges::count(fit.visible, false) > 0) draw_overflow_button(fit);
    x += kContextTabsGap;
    draw_those(true);
  }

  void draw_chevron(const kit::Rect& rect) {
    const bool collapsed = app.ui_state.ribbon.collapsed;
    const kit::Response button = ui.interact("hxd_ribbon_chevron", rect, kit::Sense::Click);
    kit::paint_flat_background(ui, button, false);
    kit::paint_chevron(ui.painter(), rect.centre(), collapsed ? kit::Direction::Down : kit::Direction::Up,
                       ui.palette().icon_ink);
    // The state is put together by hand because the label depends on `collapsed`: it names what a
    // click would do next, not how the ribbon is now.
    const CommandState toggle{.id = "toggle_ribbon",
                              .label = std::string(collapsed ? tr("ribbon.expand") : tr("ribbon.collapse")),
                              .shortcut = command_shortcut(app.ui_state.prefs, "toggle_ribbon")};
    button.tooltip(command_tooltip(toggle)).describe(kit::WidgetKind::Button, toggle.label);
    state.item_rects.emplace_back("ribbon_chevron", rect);
    if (button.clicked) run_after_drawing(app, toggle.id, Json());
  }

  GuiApp& app;
  kit::Ui& ui;
  std::span<const RibbonTab> tabs;
  const RibbonTab& active;
  kit::Rect row;
  // `state` and `x` are initialised from `app` and `row`, and members are initialised in the order
  // of their declaration, so these two must stay below the others. They also have to follow the
  // five members that `draw_tab_row` fills by position.
  RibbonState& state = app.state<RibbonState>();
  double x = row.min.x + kEndMargin;
};

}  // namespace

void draw_tab_row(GuiApp& app, kit::Ui& ui, std::span<const RibbonTab> tabs, const RibbonTab& active,
                  const kit::Rect& row) {
  // The chevron is placed before anything is drawn, since the limit for the tabs follows from it.
  // In a row from 0 to 800 it spans 768 to 792, and `right` is 764.
  const kit::Rect chevron = kit::Rect::anchored(row.at(kit::kRightCentre) - Vec2{kEndMargin, 0}, kit::kRightCentre,
                                                {kSmallButtonSide, kSmallButtonSide});
  const double right = chevron.min.x - 4;
  TabRow widgets{app, ui, tabs, active, row};
  // The clip keeps a long quick-access bar or the tabs from painting over the chevron, which lies
  // beyond `right` and is therefore drawn after the clipped part.
  ui.clipped({row.min, {right, row.max.y}}, [&](kit::Ui&) {
    widgets.draw_quick_access();
    widgets.draw_tabs(right);
  });
  widgets.draw_chevron(chevron);
}

}  // namespace qm::ui
