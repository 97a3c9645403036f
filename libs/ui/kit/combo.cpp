/*
 * Draws a combo box and opens its list as a popup on a click. The general form leaves the rows to
 * the caller's body; the form for strings builds on it with one selectable row per choice, whose
 * body notes the clicked index in a local that is then returned.
 */
#include "ui/kit/buttons.h"
#include "ui/kit/core/control_look.h"
#include "ui/kit/fields.h"
#include "ui/kit/popups.h"

namespace qm::ui::kit {
namespace {

constexpr double kArrowRoom = 24;
constexpr double kMaxListHeight = 320;

}  // namespace

Response combo(Ui& ui, std::string_view name, std::string_view current, Body list, const ComboOptions& options) {
  const Painter& painter = ui.painter();
  // Room for the text, its padding and the arrow, but at least 100 points, so a short or empty
  // text still gives a usable box.
  const double natural = std::max(kControlPadding + painter.text_size(current, kBodyFont).x + kArrowRoom, 100.0);
  const Response response = ui.allocate(name, {field_width(ui, options.width, natural), options.height}, Sense::Click);
  const Rect& rect = response.rect;

  ControlState state(response);
  // An open list counts as focus, so the box keeps its focused look while the popup is up.
  state.focused |= is_popup_open(ui.ctx(), response.id);
  Look look(FaceKind::Combo);
  look.with(state.hover).with(state.held).with(state.focused).with(current);
  paint_face(ui, rect, std::move(look), state.settled(), [&](const Painter& face, const Rect& at) {
    paint_field_face(face, at, state);
    face.text(at.at(kLeftCentre) + Vec2{kControlPadding, 0}, kLeftCentre, current, kBodyFont, face.palette().text,
              {at.width() - kControlPadding - kArrowRoom});
    paint_chevron(face, at.at(kRightCentre) - Vec2{13, 0}, Direction::Down, face.palette().text_secondary);
  });

  response.describe(WidgetKind::ComboBox, name, {}, current);
  popup_on_click(response, list, {.min_width = rect.width(), .max_height = kMaxListHeight});
  return response;
}

std::optional<std::size_t> combo(Ui& ui, std::string_view name, std::span<const std::string> choices,
                                 std::size_t current, const ComboOptions& options) {
  std::optional<std::size_t> chosen;
  const auto list = [&](Ui& rows) {
    for (std::size_t i = 0; i < choices.size(); ++i) {
      // Choosing the current row again reports nothing. Rows are told apart by index, so equal
      // strings remain separate choices.
      if (selectable(rows, choices[i], i == current) && i != current) chosen = i;
    }
  };
  // An index past the end, as with no choices at all, shows an empty box and marks no row.
  combo(ui, name, current < choices.size() ? std::string_view(choices[current]) : "", list, options);
  return chosen;
}

}  // namespace qm::ui::kit
