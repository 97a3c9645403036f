/*
 * Draws a sample of a line pattern as a button and, on a click, a popup with a sample and a name
 * for each pattern. `dash_button` stores nothing: it gives a pattern only in the frame in which a
 * different one is clicked, and the caller has to act on it then. Button and entries share
 * `paint_dash_sample`, so they look alike.
 */
#include "ui/panels/tags/dash_button.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "render/dash_pattern.h"
#include "ui/kit/popups.h"

namespace qm::ui {
namespace {

/// In the order of `DashStyle`.
constexpr std::string_view kDashNames[]{"Solid", "Dashed", "Dotted", "Dash dot", "Long dash"};

// The enumerator's number is the index, so each `DashStyle` needs its name at the same place in
// the table.
std::string_view dash_name(DashStyle style) { return kDashNames[static_cast<std::size_t>(style)]; }

void paint_dash_sample(const kit::Painter& painter, const kit::Rect& rect, DashStyle style, Rgba8 colour) {
  // Puts the line on a half coordinate whatever the height of the rectangle: a centre of 12.3
  // gives 12.5.
  const double y = std::round(rect.centre().y) + 0.5;
  const auto draw = [&](double from, double to) { painter.line({from, y}, {to, y}, {1.5, colour}); };
  const std::span<const float> lengths = dash_lengths(style);
  if (lengths.empty()) return draw(rect.min.x, rect.max.x);
  double x = rect.min.x;
  // Even pieces are drawn and odd ones are gaps, with the lengths used over and over. Lengths of 4
  // and 2 from x = 0 draw 0 to 4, skip to 6 and draw 6 to 10. They must add up to more than zero,
  // or the loop would not end.
  for (std::size_t piece = 0; x < rect.max.x; ++piece) {
    const double end = x + lengths[piece % lengths.size()];
    // Cuts the last dash off at the right edge.
    if (piece % 2 == 0) draw(x, std::min(end, rect.max.x));
    x = end;
  }
}

bool dash_entry(kit::Ui& list, DashStyle style, bool current) {
  const kit::Palette& palette = list.palette();
  const kit::Response entry = list.allocate(dash_name(style), {126, 24}, kit::Sense::Click);
  kit::paint_flat_background(list, entry, current, 4);
  paint_dash_sample(list.painter(), kit::Rect::from_size(entry.rect.min + Vec2{6, 0}, {34, entry.rect.height()}), style,
                    palette.text);
  list.painter().text(entry.rect.at(kit::kLeftCentre) + Vec2{48, 0}, kit::kLeftCentre, dash_name(style), kit::kBodyFont,
                      palette.text);
  // Closes the list for a click on the present pattern too, although `dash_button` then gives
  // nothing.
  if (entry.clicked) kit::close_popups(list.ctx());
  return entry.describe(kit::WidgetKind::SelectableLabel, dash_name(style), current).clicked;
}

}  // namespace

std::optional<DashStyle> dash_button(kit::Ui& ui, const kit::Rect& rect, DashStyle current, Rgba8 colour) {
  const kit::Response button = ui.interact("tag_dash", rect, kit::Sense::Click);
  kit::paint_flat_background(ui, button, false, 3);
  paint_dash_sample(ui.painter(), rect.shrunk(kit::Margin::symmetric(4, 0)), current, colour);
  button.tooltip(fmt::format("Line pattern: {}", dash_name(current)))
      .describe(kit::WidgetKind::ComboBox, fmt::format("Line pattern {}", dash_name(current)));

  std::optional<DashStyle> chosen;
  kit::popup_on_click(button, [&](kit::Ui& list) {
    for (const auto& [style, word] : Words<DashStyle>::table) {
      // `dash_entry` has to come first, because it also draws the entry: with the other test in
      // front, the present pattern would be missing from the list.
      if (dash_entry(list, style, style == current) && style != current) chosen = style;
    }
  });
  return chosen;
}

}  // namespace qm::ui
