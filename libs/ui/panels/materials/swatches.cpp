/*
 * Draws material swatches as clickable squares and arranges them in a grid of fixed pitch. The
 * grid works out its columns from the available width and hands the visible lines to a callback,
 * which can draw each index with material_swatch.
 */
#include "ui/panels/materials/swatches.h"

#include <algorithm>

#include "base/numeric.h"
#include "ui/kit/scroll_area.h"

namespace qm::ui {
namespace {

constexpr double kSide = 40;
constexpr double kGap = 4;
constexpr double kRadius = 4;

kit::Stroke outline_of(const kit::Palette& palette, const kit::Response& response, bool selected) {
  if (selected) return {2.5, palette.accent};
  return {1, response.hovered || response.focused ? palette.accent : palette.border_strong};
}

}  // namespace

kit::Response material_swatch(kit::Ui& ui, kit::Id key, const Swatch& swatch) {
  const kit::Response response = ui.allocate(key, {kSide, kSide}, kit::Sense::Click);
  // The margin leaves room for the outline, which is thicker when selected.
  const kit::Rect square = response.rect.shrunk(2);
  ui.painter().rect(square, kRadius, swatch.fill);
  if (swatch.picture) ui.painter().rounded_image(swatch.picture, square.shrunk(1), kRadius - 1);
  ui.painter().rect(square, kRadius, kit::kTransparent, outline_of(ui.palette(), response, swatch.selected));
  return response.tooltip(swatch.name).describe(kit::WidgetKind::Button, swatch.name, swatch.selected);
}

void swatch_grid(kit::Ui& ui, std::size_t count, FunctionRef<void(kit::Ui&, std::size_t)> draw) {
  constexpr double kPitch = kSide + kGap;
  // The last column needs no gap after it, so one gap is added to the width: 172 gives 176 / 44 =
  // 4 columns, 171 gives 3. At least one column remains, which also keeps the division below
  // valid.
  const auto columns = std::max<std::size_t>(saturating_cast<std::size_t>((ui.available_width() + kGap) / kPitch), 1);
  kit::visible_rows(ui, (count + columns - 1) / columns, kPitch, [&](kit::Ui& place, std::size_t line) {
    place.row([&](kit::Ui& row) {
      row.set_spacing({kGap, kGap});
      // The last line may be short: 10 swatches in 4 columns make 3 lines, the last with indices 8
      // and 9.
      for (std::size_t i = line * columns; i < std::min((line + 1) * columns, count); ++i) draw(row, i);
    });
  });
}

}  // namespace qm::ui
