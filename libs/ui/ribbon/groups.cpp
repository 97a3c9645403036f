/*
 * Lays out one ribbon tab and draws it, group by group. ribbon_body takes the tab's groups,
 * measures each, has choose_group_modes pick modes for the room between the margins, and then
 * draws from left to right. Measuring and drawing both go through measure_items, so the modes are
 * chosen by the same figures that later place the columns. Drawing also records rectangles and
 * levels in RibbonState, and the keytips look up those rectangles to place their badges.
 */
#include "ui/ribbon/groups.h"

#include <algorithm>
#include <cmath>

#include "ui/app/gui_app.h"
#include "ui/kit/popups.h"
#include "ui/ribbon/items.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

constexpr double kLeftMargin = 8;
constexpr double kRightMargin = 40;  // With room for the overlay's pin.
constexpr double kItemsTop = 6;
constexpr double kLargeHeight = 64;
// Rows start at 6 and 36 below the body's top and end at 34 and 64, clear of the label centred at
// 78.
constexpr double kRowPitch = kItemRowHeight + 2;
constexpr double kLabelCentre = 78;
// The 64 of a large item with kItemsTop above it and the same 6 below, since the popup shows no
// group label.
constexpr double kPopupHeight = 76;

std::vector<ItemMeasure> measure_items(const kit::Painter& painter, const RibbonGroup& group) {
  std::vector<ItemMeasure> measures;
  for (const RibbonItem& item : group.items) measures.push_back(measure_ribbon_item(painter, item));
  return measures;
}

/// Centres the columns in `rect`.
void draw_group_items(GuiApp& app, kit::Ui& ui, const RibbonGroup& group, GroupMode mode, const kit::Rect& rect) {
  const std::vector<Column> columns = group_columns(measure_items(ui.painter(), group), mode);
  // Rounded so that the first column starts on a whole unit: columns 101 wide in a group centred
  // at 200 start at 150, not 149.5.
  double x = std::round(rect.centre().x - columns_width(columns) / 2);
  for (const Column& column : columns) {
    kit::Rect cell =
        kit::Rect::from_size({x, rect.min.y + kItemsTop}, {column.width, column.large ? kLargeHeight : kItemRowHeight});
    for (const std::size_t index : column.items) {
      const RibbonItem& item = group.items[index];
      draw_ribbon_item(app, ui, item, size_in_mode(item.size, mode), cell);
      cell = cell.translated({0, kRowPitch});
    }
    x += column.width + kColumnGap;
  }
}

void paint_collapsed_group(const kit::Painter& painter, const RibbonGroup& group, const kit::Rect& rect) {
  const kit::Palette& palette = painter.palette();
  const kit::Rect icon = kit::Rect::anchored(rect.at(kit::kTopCentre) + Vec2{0, 6}, kit::kTopCentre, {32, 32});
  icon_or_monogram(painter, icon, group.icon, group.label, palette);
  painter.text(icon.at(kit::kBottomCentre) + Vec2{0, 6}, kit::kTopCentre, group.label, kit::kSmallFont, palette.text);
  kit::paint_triangle(painter, rect.at(kit::kBottomCentre) - Vec2{0, 9}, kit::Direction::Down, palette.text_secondary);
}

/// One button that opens the whole group. The lists of its splits and menus stack on that popup, which stays open.
void draw_collapsed_group(GuiApp& app, kit::Ui& ui, const RibbonGroup& group, const kit::Rect& rect) {
  RibbonState& state = app.state<RibbonState>();
  // The id can be the same for all groups because ribbon_body has already opened a scope named
  // after the tab and the group.
  const kit::Response button = ui.interact("hxd_rgroup", rect.shrunk({4, kItemsTop, 4, 4}), kit::Sense::Click);
  kit::paint_flat_background(ui, button, kit::is_popup_open(ui.ctx(), button.id));
  paint_collapsed_group(ui.painter(), group, button.rect);
  button.describe(kit::WidgetKind::Button, group.label);
  state.item_rects.emplace_back("group:" + group.id, button.rect);

  // A keytip may have asked for an item that is hidden in here. Opening the group gets that item
  // drawn, and only then can it answer the request itself.
  if (std::ranges::count(group.items, state.requested_item, item_key) > 0) kit::open_popup(ui.ctx(), button.id);
  const auto whole_group = [&](kit::Ui& popup) {
    // The popup shows the group in full however narrow the ribbon is, so the columns are worked
    // out again for that mode.
    const double width = columns_width(group_columns(measure_items(popup.painter(), group), GroupMode::Full));
    draw_group_items(app, popup, group, GroupMode::Full, popup.allocate({width, kPopupHeight}));
  };
  kit::popup_on_click(button, whole_group, {.max_width = kInfinity, .margin = kit::Margin::symmetric(8, 0)});
}

void draw_group(GuiApp& app, kit::Ui& ui, const RibbonGroup& group, GroupMode mode, const kit::Rect& rect) {
  if (mode == GroupMode::Collapsed) return draw_collapsed_group(app, ui, group, rect);
  draw_group_items(app, ui, group, mode, rect);
  ui.painter().text({rect.centre().x, rect.min.y + kLabelCentre}, kit::kCentre, group.label, kit::kSmallFont,
                    ui.palette().text_weak);
}

}  // namespace

std::vector<GroupMeasure> measure_groups(const kit::Painter& painter, std::span<const RibbonGroup> groups) {
  std::vector<GroupMeasure> measures;
  for (const RibbonGroup& group : groups) {
    measures.push_back(measure_group(measure_items(painter, group), painter.text_size(group.label, kit::kSmallFont).x,
                                     group.priority));
  }
  return measures;
}

double group_room(double body_width) { return body_width - kLeftMargin - kRightMargin; }

void ribbon_body(GuiApp& app, kit::Ui& ui, const RibbonTab& tab, const kit::Rect& body) {
  const kit::Painter& painter = ui.painter();
  const std::vector<RibbonGroup> groups = tab_groups(app, tab);
  const std::vector<GroupMeasure> measures = measure_groups(painter, groups);
  const std::vector<GroupMode> modes = choose_group_modes(measures, group_room(body.width()));

  painter.rect(body, 0, ui.palette().ribbon);
  auto& levels = app.state<RibbonState>().levels;
  // Filled afresh at each drawing, in the order of the groups, so no entry of another tab stays
  // behind.
  levels.clear();
  double x = body.min.x + kLeftMargin;
  for (std::size_t i = 0; i < groups.size(); ++i) {
    // x is one past the previous group's right edge, so the line falls on that edge. The first
    // group has no neighbour to be parted from.
    if (i > 0) painter.vline(x - 1, body.min.y + 12, body.max.y - 12, ui.palette().separator);
    const kit::Rect rect = kit::Rect::from_size({x, body.min.y}, {measures[i].width(modes[i]), body.height()});
    // Group ids such as "edit" recur in several tabs, so the tab's id goes into the scope too.
    ui.scope(kit::Id(tab.id()).with(groups[i].id), [&](kit::Ui&) { draw_group(app, ui, groups[i], modes[i], rect); });
    levels.emplace_back(groups[i].id, modes[i]);
    x = rect.max.x + 1;
  }
}

}  // namespace qm::ui
