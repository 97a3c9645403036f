/*
 * Finds the picture for a command id or an icon and paints it, or paints a lettered badge where
 * there is none. A single index, built at the first lookup from the drawing tables, serves both
 * searches: an array goes from icon to drawing and a hash map from command id to icon. Painting
 * goes through an IconCanvas, and nothing is painted where none can be made for the rectangle.
 */
#include "ui/icons/icon.h"

#include <array>
#include <string>
#include <unordered_map>
#include <utility>

#include "base/check.h"
#include "base/text.h"
#include "ui/icons/drawings.h"

namespace qm::ui {
namespace {

struct IconIndex {
  std::array<const IconDrawing*, kIconCount> by_icon{};
  std::unordered_map<std::string_view, Icon> by_command;
};

IconIndex make_icon_index() {
  IconIndex index;
  for (const auto family : {drawing_tool_icons(), editing_icons(), view_icons(), document_icons(), garden_icons()}) {
    for (const IconDrawing& drawing : family) {
      index.by_icon[std::to_underlying(drawing.icon)] = &drawing;
      // An id may stand in one table entry only: a second emplace of it inserts nothing and fails
      // the check. The entry "field_of_view perspective" makes two keys for one icon.
      for (const auto id : split_words(drawing.commands)) QM_CHECK(index.by_command.emplace(id, drawing.icon).second);
    }
  }
  // A value added to Icon without a drawing leaves its slot null and is caught here, so painting
  // can call through the pointer without a test of its own.
  for (const IconDrawing* drawing : index.by_icon) QM_CHECK(drawing != nullptr);
  return index;
}

const IconIndex& icon_index() {
  static const IconIndex index = make_icon_index();
  return index;
}

// Characters are taken off the front until one is a letter or digit: "(2 beds)" gives "2", and a
// label with neither gives an empty string.
std::string initial_of(std::string_view label) {
  std::string initial;
  while (initial.empty() && !label.empty()) {
    if (const char32_t c = take_char(label); is_alphanumeric(c)) append_char(initial, c);
  }
  return to_upper(initial);
}

}  // namespace

std::optional<Icon> command_icon(std::string_view command_id) {
  const auto& icons = icon_index().by_command;
  const auto found = icons.find(command_id);
  if (found == icons.end()) return std::nullopt;
  return found->second;
}

void icon_paint(const kit::Painter& painter, const kit::Rect& rect, Icon icon) {
  icon_paint(painter, rect, icon, painter.palette());
}

void icon_paint(const kit::Painter& painter, const kit::Rect& rect, Icon icon, const kit::Palette& palette) {
  if (auto canvas = IconCanvas::within(painter, rect, palette))
    icon_index().by_icon.at(std::to_underlying(icon))->draw(*canvas);
}

void icon_monogram(const kit::Painter& painter, const kit::Rect& rect, std::string_view label,
                   const kit::Palette& palette) {
  const auto canvas = IconCanvas::within(painter, rect, palette);
  if (!canvas) return;
  canvas->rect({2.5, 2.5}, {17.5, 17.5}, canvas->paper, canvas->ink, 1.5);
  canvas->letter(initial_of(label), canvas->accent);
}

void icon_or_monogram(const kit::Painter& painter, const kit::Rect& rect, std::optional<Icon> icon,
                      std::string_view label, const kit::Palette& palette) {
  icon ? icon_paint(painter, rect, *icon, palette) : icon_monogram(painter, rect, label, palette);
}

kit::Palette disabled_icon_palette(kit::Palette palette) {
  // Both mixes read the original text_weak, so this one is made before text_weak is overwritten
  // below.
  const Rgba8 drained = kit::mix_colour(palette.icon_paper, palette.text_weak, 0.3);
  palette.icon_accent = palette.icon_red = palette.icon_green = palette.icon_blue = drained;
  palette.icon_pink = palette.icon_yellow = drained;
  palette.icon_ink = palette.text_weak = kit::mix_colour(palette.icon_paper, palette.text_weak, 0.6);
  return palette;
}

kit::Response icon_button(kit::Ui& ui, Icon icon, std::string_view name, const kit::ButtonOptions& options) {
  const auto paint = [icon](const kit::Painter& painter, const kit::Rect& rect) { icon_paint(painter, rect, icon); };
  return kit::icon_button(ui, name, paint, options);
}

}  // namespace qm::ui
