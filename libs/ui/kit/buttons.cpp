/*
 * Lays out, paints and reports the clickable widgets, from buttons and check boxes to tree rows
 * and collapsible headers. As a rule a widget measures its text, claims a rectangle that yields a
 * Response, paints from that response and describes itself to it. Text buttons, check boxes, radio
 * buttons and collapsing headers paint through paint_face with a Look that lists what the picture
 * depends on. Checked, selected and current values belong to the caller, while the fades of marks
 * and the open state of a collapsing header are kept in the context under the widget's id.
 */
#include "ui/kit/buttons.h"

#include <algorithm>
#include <vector>

#include "ui/kit/core/control_look.h"
#include "ui/kit/core/state.h"
#include "ui/kit/scroll_area.h"

namespace qm::ui::kit {
namespace {

constexpr double kSmallHeight = 20;
constexpr double kMarkSize = 16;
constexpr double kMarkGap = 6;

// Being held overrides the hover fade. The focus ring lies inside the face and uses on_accent,
// since the face itself is filled with the accent.
void paint_primary_face(const Painter& painter, const Rect& rect, const ControlState& state) {
  const Palette& palette = painter.palette();
  const Rgba8 fill = mix_colour(palette.accent, palette.accent_hover, state.hover);
  painter.rect(rect, kControlRadius, state.held ? palette.accent_pressed : fill);
  if (state.focused) painter.rect(rect.shrunk(2), 4, kTransparent, {1, palette.on_accent});
}

/// The most room that a widget's text may take before it is cut short.
double text_room(const Ui& ui, double taken) {
  // A wrapping row sets no limit. Elsewhere at least 12 is left, so a narrow area never yields
  // zero or negative room: 20 available with 28 taken still gives 12.
  return ui.flow() == Flow::WrappingRow ? kInfinity : std::max(ui.available_width() - taken, 12.0);
}

/// A check box or a radio button with its text, placed.
class Marked {
 public:
  // inset_ must stay declared before fit_, which reads it while the members are initialised.
  // Without text the widget is only as wide as the mark, with no gap. The Text is kept by
  // reference and has to outlive this object.
  Marked(Ui& ui, const Text& text)
      : text_(text),
        inset_(text.text.empty() ? kMarkSize : kMarkSize + kMarkGap),
        fit_{text_room(ui, inset_), ui.flow() == Flow::Row ? Overflow::Ellipsis : Overflow::Wrap},
        colour_(text.colour_in(ui.palette())) {
    const Vec2 size = ui.painter().text_size(text.text, text.font, fit_);
    response = ui.allocate(text.text, {inset_ + size.x, std::max(size.y + 4, 24.0)}, Sense::Click);
  }

  /// A look of a face of `kind` that holds its text.
  Look look(FaceKind kind) const {
    // Lists what paint_text draws from; a new input to it belongs here too. inset_ can be left out
    // because it follows from the text.
    Look look(kind);
    look.with(text_.text).with(text_.font).with(colour_).with(fit_.width).with(fit_.overflow);
    return look;
  }

  /// Paints its text at `rect`, and returns the square for its mark.
  Rect paint_text(const Painter& painter, const Rect& rect) const {
    const Vec2 left = rect.at(kLeftCentre);
    painter.text(left + Vec2{inset_, 0}, kLeftCentre, text_.text, text_.font, colour_, fit_);
    return Rect::anchored(left, kLeftCentre, {kMarkSize, kMarkSize});
  }

  Response response;

 private:
  const Text& text_;
  double inset_;
  TextFit fit_;
  Rgba8 colour_;
};

/// How far a mark's focus ring reaches beyond its widget.
constexpr double kRingReach = 3;

/// What the square of a check box shows.
struct CheckBoxLook {
  /// From 0 to 1 as it is checked.
  double amount = 0;
  Rgba8 fill;
  Rgba8 edge;
  bool focused = false;

  // The fade has its own id under the widget's. At amount 0 the fill is the plain field colour, at
  // 1 the accent, or the weak text colour when disabled. The edge goes the same way, from a border
  // that reacts to hover and focus.
  CheckBoxLook(Ui& ui, const Response& response, bool checked)
      : amount(ui.ctx().animate(response.id.with("checked"), checked)), focused(response.focused) {
    const Palette& palette = ui.palette();
    const Rgba8 on = response.enabled ? palette.accent : palette.text_weak;
    fill = mix_colour(palette.field, on, amount);
    edge = mix_colour(response.hovered || response.focused ? palette.accent : palette.border_strong, on, amount);
  }

  bool settled() const { return amount == 0 || amount == 1; }
  void add_to(Look& look) const { look.with(amount).with(fill).with(edge).with(focused); }

  void paint(const Painter& painter, const Rect& box) const {
    painter.rect(box, 4, fill, {1, edge});
    if (focused) painter.rect(box.expanded(2), 6, kTransparent, {1, painter.palette().selected_border});
    if (amount > 0.05) paint_check_mark(painter, box.centre(), faded(painter.palette().on_accent, amount));
  }
};

/// Closes the popup that is being drawn, and with a submenu the menus that lead to it.
void close_enclosing_popup(ContextState& state) {
  // popup_depth may exceed the list once popups have been closed, hence the min. With three popups
  // of which only the last is a submenu, and a depth of 3, keep drops to 2, passes the submenu and
  // stops at 1, so only the first popup stays open.
  std::size_t keep = std::min(state.popup_depth, state.popups.size());
  // Outside any popup there is nothing to close, and the decrement below would wrap round from an
  // unsigned zero.
  if (keep == 0) return;
  while (--keep > 0 && state.popups[keep].kind == PopupKind::Submenu) {
  }
  state.popups.resize(keep);
}

// The depth counts from one. It is checked against the list because a click on an earlier row may
// have shortened the list while the popup is still being drawn.
bool in_opening_popup(const ContextState& state) {
  return state.popup_depth > 0 && state.popup_depth <= state.popups.size() &&
         !state.popups[state.popup_depth - 1].measured;
}

void paint_row_background(const Ui& ui, const Rect& rect, bool selected, bool hovered) {
  if (selected || hovered) ui.painter().rect(rect, 4, selected ? ui.palette().selection : ui.palette().hover);
}

}  // namespace

void paint_flat_background(Ui& ui, const Response& response, bool selected, double radius) {
  paint_flat_face(ui.painter(), response.rect, ControlState(response), selected, radius);
}

void paint_check_box(Ui& ui, const Response& response, const Rect& box, bool checked) {
  CheckBoxLook(ui, response, checked).paint(ui.painter(), box);
}

Response button(Ui& ui, const Text& text, const ButtonOptions& options) {
  return draw_enabled_if(ui, options.enabled, [&] {
    const bool small = options.style == ButtonStyle::Small;
    const bool primary = options.style == ButtonStyle::Primary;
    // The small style changes only the default font; any other font that the caller chose stays.
    const Font font = small && text.font == kBodyFont ? kSmallFont : text.font;
    const double padding = small ? 6 : kControlPadding + 2;
    // A width asked for beyond the room left also widens the text: 100 of room, a width of 160 and
    // a padding of 6 allow 148.
    const TextFit fit{std::max(text_room(ui, 2 * padding), options.width - 2 * padding)};
    const double natural = ui.painter().text_size(text.text, font, fit).x + 2 * padding;
    const double height = small ? kSmallHeight : kControlHeight;
    const double width =
        options.width == kFill ? ui.stretch_width(natural) : std::max({natural, options.width, height});

    const Response response = ui.allocate(text.text, {width, height}, Sense::Click);
    const bool selected = options.selected == true;
    const bool flat = options.style == ButtonStyle::Flat || selected;
    const ControlState state(response);
    const Rgba8 colour = primary ? ui.palette().on_accent : text.colour_in(ui.palette());
    const auto paint = [&](const Painter& painter, const Rect& rect) {
      // Primary is tested first, so a selected primary button keeps its primary face; any other
      // selected button turns flat.
      if (primary) {
        paint_primary_face(painter, rect, state);
      } else if (flat) {
        paint_flat_face(painter, rect, state, selected, kControlRadius);
      } else {
        paint_button_face(painter, rect, state);
      }
      painter.text(rect.centre(), kCentre, text.text, font, colour, fit);
    };
    Look look(FaceKind::Button);
    look.with(primary).with(flat).with(selected).with(state.hover).with(state.held).with(state.focused);
    look.with(colour).with(font).with(fit.width).with(fit.overflow).with(text.text);
    paint_face(ui, response.rect, std::move(look), state.settled(), paint);
    return response.describe(WidgetKind::Button, text.text, options.selected);
  });
}

Response icon_button(Ui& ui, std::string_view name, PaintIcon paint, const ButtonOptions& options) {
  return draw_enabled_if(ui, options.enabled, [&] {
    const double side = options.width > 0 ? options.width : kSmallHeight;
    const Response response = ui.allocate(name, {side, side}, Sense::Click);
    const bool roomy = side >= kControlHeight;
    paint_flat_background(ui, response, options.selected == true, roomy ? kControlRadius : 3);
    // Only the picture is skipped when out of sight. The layout above and the description below
    // still run, so the button keeps its place and is still reported.
    if (ui.is_visible(response.rect)) paint(ui.painter(), response.rect.shrunk(roomy ? 4 : 2));
    return response.tooltip(name).describe(WidgetKind::Button, name, options.selected);
  });
}

Response checkbox(Ui& ui, const Text& text, bool& checked) {
  Marked marked(ui, text);
  Response& response = marked.response;
  response.changed = response.committed = response.clicked;
  // Flips only on a click, and before the look is made, so the fade heads for the new state in the
  // same frame.
  checked ^= response.clicked;
  const CheckBoxLook square(ui, response, checked);
  Look look = marked.look(FaceKind::CheckBox);
  square.add_to(look);
  paint_face(
      ui, response.rect, std::move(look), square.settled(),
      [&](const Painter& painter, const Rect& rect) { square.paint(painter, marked.paint_text(painter, rect)); },
      kRingReach);
  return response.describe(WidgetKind::Checkbox, text.text, checked);
}

// Never changes the selection; the caller acts on the click in the response. The dot grows with
// the fade, to a radius of 1.5 at half way and 3 at the end.
Response radio(Ui& ui, const Text& text, bool selected) {
  const Marked marked(ui, text);
  const Response& response = marked.response;
  const Palette& palette = ui.palette();
  const double amount = ui.ctx().animate(response.id.with("selected"), selected);
  const Rgba8 edge = response.hovered || response.focused ? palette.accent : palette.border_strong;
  const Rgba8 fill = mix_colour(palette.field, palette.accent, amount);
  const Rgba8 outline = mix_colour(edge, palette.accent, amount);
  Look look = marked.look(FaceKind::Radio);
  look.with(amount).with(fill).with(outline).with(response.focused);
  paint_face(
      ui, response.rect, std::move(look), amount == 0 || amount == 1,
      [&](const Painter& painter, const Rect& rect) {
        const Vec2 centre = marked.paint_text(painter, rect).centre();
        painter.circle(centre, 7.5, fill, {1, outline});
        painter.circle(centre, 3 * amount, palette.on_accent);
        if (response.focused) painter.circle(centre, 9.5, kTransparent, {1, palette.selected_border});
      },
      kRingReach);
  return response.describe(WidgetKind::RadioButton, text.text, selected);
}

Response selectable(Ui& ui, const Text& text, bool selected) {
  const TextFit fit{text_room(ui, 2 * kControlPadding)};
  const Vec2 size = ui.painter().text_size(text.text, text.font, fit) + Vec2{2 * kControlPadding, 9};
  const double width = ui.flow() == Flow::Column ? ui.stretch_width(size.x) : size.x;
  const Response response = ui.allocate(text.text, {width, size.y}, Sense::Click);
  paint_row_background(ui, response.rect, selected, response.hovered || response.focused);
  // An unselected row shows focus by its hover fill. The selection fill takes the place of that,
  // so a selected row needs a ring.
  if (selected && response.focused) ui.painter().rect(response.rect, 4, kTransparent, {1, ui.palette().accent});
  ui.painter().text(response.rect.at(kLeftCentre) + Vec2{kControlPadding, 0}, kLeftCentre, text.text, text.font,
                    text.colour_in(ui.palette()), fit);
  // Scrolls only until the popup has been measured, so that the list can be scrolled away from the
  // selected row afterwards.
  if (selected && in_opening_popup(ui.ctx().state())) scroll_to(ui, response.rect);
  if (response.clicked) close_enclosing_popup(ui.ctx().state());
  return response.describe(WidgetKind::SelectableLabel, text.text, selected);
}

std::optional<std::size_t> segmented(Ui& ui, std::span<const std::string_view> labels, std::size_t current) {
  const Painter& painter = ui.painter();
  const Palette& palette = ui.palette();
  std::vector<double> widths;
  double total = 0;
  for (const auto text : labels)
    total += widths.emplace_back(painter.text_size(text, kBodyFont).x + 2 * kControlPadding);
  // If the labels need 200 and the area is 154 wide, the room is 150 and each segment shrinks to
  // 0.75 of its width; the margin of 2 on each side is not squeezed. With no labels the quotient
  // is infinite and the factor stays 1.
  const double squeeze = std::min(text_room(ui, 4) / total, 1.0);
  const Rect well = ui.allocate({total * squeeze + 4, kControlHeight});
  painter.rect(well, kControlRadius, palette.hover);

  std::optional<std::size_t> chosen;
  Vec2 at = well.min + Vec2{2, 2};
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const Rect rect = Rect::from_size(at, {widths[i] * squeeze, well.height() - 4});
    const Response response = ui.interact(labels[i], rect, Sense::Click);
    if (i == current) painter.rect(rect, 4, palette.field);
    if (response.focused) painter.rect(rect, 4, kTransparent, {1, palette.accent});
    painter.text(rect.centre(), kCentre, labels[i], kBodyFont,
                 i == current || response.hovered ? palette.text : palette.text_secondary, {rect.width() - 4});
    // describe runs for every segment, while a click on the current one reports nothing, so a
    // result always means a change.
    if (response.describe(WidgetKind::SelectableLabel, labels[i], i == current).clicked && i != current) chosen = i;
    at.x = rect.max.x;
  }
  return chosen;
}

TreeRow tree_row(Ui& ui, Id key, std::string_view name, const TreeRowOptions& options) {
  TreeRow row{ui.allocate(key, {ui.stretch_width(160), options.height}, Sense::ClickAndDrag)};
  const Response& response = row.response;
  // The row stays lit while the pointer is on one of the controls that lie over it.
  const bool lit = response.enabled && response.contains_pointer && !ui.input().button().dragged;
  paint_row_background(ui, response.rect, options.selected, lit || response.hovered || response.focused);
  response.describe(WidgetKind::SelectableLabel, name, options.selected);

  const Rect slot =
      Rect::from_size(response.rect.min + Vec2{options.depth * kTreeIndent, 0}, {kTreeIndent, options.height});
  // Content starts after the slot whether or not there is a chevron, so rows of one depth line up:
  // at depth 2 the slot covers the third indent and the content follows it.
  row.content = {slot.at(kTopRight), response.rect.max};
  // Without a value in open the row has no chevron. A click on the chevron is only reported in
  // toggled; the caller holds the open state.
  if (options.open) {
    const Response chevron = ui.interact(key.with("chevron"), slot, Sense::Click);
    row.toggled = chevron.describe(WidgetKind::CollapsingHeader, name, options.open).clicked;
    paint_triangle(ui.painter(), slot.centre(), *options.open ? Direction::Down : Direction::Right,
                   chevron.hovered ? ui.palette().text : ui.palette().text_secondary);
  }
  return row;
}

Response section_header(Ui& ui, std::string_view title, bool& open) {
  const Painter& painter = ui.painter();
  const Palette& palette = ui.palette();
  Response response = ui.allocate(title, {ui.stretch_width(160), kControlHeight}, Sense::Click);
  response.changed = response.committed = response.clicked;
  // Flips the caller's flag before painting, so the chevron already points the new way in the
  // frame of the click.
  open ^= response.clicked;

  const Rect& rect = response.rect;
  painter.rect(rect, 0, faded(palette.hover, response.focused ? 1 : hover_amount(response)));
  painter.hline(rect.min.x, rect.max.x, rect.min.y, palette.separator);
  paint_chevron(painter, rect.at(kLeftCentre) + Vec2{14, 0}, open ? Direction::Down : Direction::Right,
                palette.text_weak);
  painter.text(rect.at(kLeftCentre) + Vec2{28, 0}, kLeftCentre, title, {12, Face::SemiBold}, palette.text_secondary,
               {rect.width() - 32});
  return response.describe(WidgetKind::CollapsingHeader, title);
}

Response collapsing(Ui& ui, std::string_view title, Initially initially, Body body) {
  constexpr Font kFont{13, Face::SemiBold};
  constexpr double kInset = 20;
  const double natural = kInset + ui.painter().text_size(title, kFont).x + kControlPadding;
  const Response response = ui.allocate(title, {ui.stretch_width(natural), 24}, Sense::Click);
  // What is remembered is whether clicks have turned the header from its initial state, not
  // whether it is open: with Initially::Open, one click sets flipped and open becomes true !=
  // true, which is false.
  bool& flipped = ui.ctx().memory<bool>(response.id);
  flipped ^= response.clicked;
  const bool open = (initially == Initially::Open) != flipped;

  const ControlState state(response);
  Look look(FaceKind::Header);
  look.with(state.hover).with(state.held).with(state.focused).with(open).with(title);
  paint_face(ui, response.rect, std::move(look), state.settled(), [&](const Painter& painter, const Rect& rect) {
    const Vec2 left = rect.at(kLeftCentre);
    paint_flat_face(painter, rect, state, false, 4);
    paint_chevron(painter, left + Vec2{9, 0}, open ? Direction::Down : Direction::Right, painter.palette().text_weak);
    painter.text(left + Vec2{kInset, 0}, kLeftCentre, title, kFont, painter.palette().text, {rect.width() - kInset});
  });
  response.describe(WidgetKind::CollapsingHeader, title, open);
  // The body runs only while open, inside a scope named by the title, so its widgets take no room
  // when closed.
  if (open) ui.scope(title, body);
  return response;
}

}  // namespace qm::ui::kit
