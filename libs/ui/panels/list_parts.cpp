/*
 * Building blocks for rows in panel lists: a scrolling area that draws the rows in view, tree rows
 * with limited indent, and cells cut from a row's rectangle. take_left and take_right shrink the
 * rectangle they are given, and the button, icon, text and rename helpers each draw into such a
 * cell. Nothing is kept here between frames.
 */
#include "ui/panels/list_parts.h"

#include <algorithm>

#include "base/text.h"

namespace qm::ui {
namespace {

constexpr double kListShareOfWindow = 0.6;
constexpr double kMinListHeight = 200;
constexpr double kIconSize = 16;

}  // namespace

void scrolling_rows(kit::Ui& ui, kit::Id key, std::size_t count, double row_height,
                    FunctionRef<void(kit::Ui&, std::size_t)> row) {
  // On a screen 1000 high the list may take 600; on one 300 high, 60% would be 180, so the minimum
  // of 200 applies.
  const double max_height = std::max(std::round(kListShareOfWindow * ui.ctx().screen().height()), kMinListHeight);
  kit::scroll_area(ui, key, {.max_height = max_height},
                   [&](kit::Ui& list) { kit::visible_rows(list, count, row_height, row); });
}

kit::TreeRow indented_row(kit::Ui& ui, kit::Id key, std::string_view name, kit::TreeRowOptions options,
                          double min_content) {
  // With room for five indents beyond min_content, levels is 4 and a depth of 7 is drawn as 4. A
  // very narrow list can make levels negative, and the limit is then 1.
  const auto levels = static_cast<int>((ui.available_width() - min_content) / kit::kTreeIndent) - 1;
  options.depth = std::min(options.depth, std::max(levels, 1));
  return kit::tree_row(ui, key, name, options);
}

kit::Rect take_left(kit::Rect& rest, double width) {
  const kit::Rect cell = kit::Rect::from_size(rest.min, {width, rest.height()});
  rest.min.x += width;
  return cell;
}

kit::Rect take_right(kit::Rect& rest, double width) {
  // The edge moves first, so the new top right corner of rest is the top left of the cell. Cutting
  // 18 from a rest spanning 0 to 100 leaves 0 to 82.
  rest.max.x -= width;
  return kit::Rect::from_size(rest.at(kit::kTopRight), {width, rest.height()});
}

kit::Response row_button(kit::Ui& ui, const kit::Rect& cell, Icon icon, std::string_view name) {
  const kit::Rect square = kit::Rect::from_centre(cell.centre(), {kRowButtonSize, kRowButtonSize});
  const kit::Response response = ui.interact("row button", square, kit::Sense::Click);
  kit::paint_flat_background(ui, response, false, 3);
  row_icon(ui, square, icon);
  return response.tooltip(name).describe(kit::WidgetKind::Button, name);
}

void row_icon(kit::Ui& ui, const kit::Rect& cell, Icon icon) {
  icon_paint(ui.painter(), kit::Rect::from_centre(cell.centre(), {kIconSize, kIconSize}), icon);
}

void row_text(kit::Ui& ui, const kit::Rect& cell, const kit::Text& text) {
  ui.place(cell, kit::Flow::Row, [&](kit::Ui& line) { kit::truncated_label(line, text); });
}

bool takes_drop(kit::Ui& ui, const kit::Response& row, kit::Id kind) {
  if (!kit::hovering_payload(row, kind)) return false;
  ui.painter().rect(row.rect, 4, kit::kTransparent, {1, ui.palette().accent});
  return kit::dropped_payload(row, kind).has_value();
}

RenameOutcome rename_field(kit::Ui& ui, const kit::Rect& cell, std::string name) {
  kit::Response field;
  ui.place(cell, kit::Flow::Row, [&](kit::Ui& line) {
    field = kit::text_field(line, "Name", name, {.width = kit::kFill, .height = cell.height() - 2, .autofocus = true});
  });
  // Enter is tested before lost focus, so the name is kept even if both come together. A blank
  // entry gives an empty name, not a missing one.
  if (field.entered) return {.over = true, .name = std::string(trim(name))};
  return {.over = field.lost_focus};
}

}  // namespace qm::ui
