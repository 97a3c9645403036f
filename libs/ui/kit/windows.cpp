/*
 * Draws windows, modal dialogs and docked panels, with the dialogs' buttons. Windows and panels
 * keep what the user dragged in the context's memory, and their rectangle is worked out from it
 * before anything is drawn, so a drag shows in the next frame. Content is measured while it is
 * drawn, and its height is used the next time; until then windows and dialogs are drawn at opacity
 * 0. Panels take their strip from the area they are called in, so the order of calls decides which
 * one gets the corners.
 */
#include "ui/kit/windows.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/kit/buttons.h"
#include "ui/kit/core/control_look.h"
#include "ui/kit/core/scrolling.h"
#include "ui/kit/core/state.h"
#include "ui/kit/popups.h"
#include "ui/translations/tr.h"

namespace qm::ui::kit {
namespace {

constexpr double kTitleHeight = 36;
constexpr double kScreenMargin = 8;
constexpr double kGripThickness = 5;
constexpr Vec2 kMinWindowSize{240, 140};
constexpr Margin kModalMargin = Margin::all(20);

struct WindowState {
  /// None until the user moves or resizes it.
  std::optional<Vec2> position;
  std::optional<Vec2> size;
  // 0 until the content has been measured once.
  double content_height = 0;
  /// Its rectangle when the current drag began.
  Rect grabbed;
};

/// One place at which a window is resized: which way it moves the left or right, and the top or bottom edge.
struct Grip {
  int x;
  int y;
  Cursor cursor;
};

// Corners come after the edges they overlap, because the later widget gets the pointer.
constexpr Grip kGrips[] = {{-1, 0, Cursor::ResizeHorizontal}, {1, 0, Cursor::ResizeHorizontal},
                           {0, -1, Cursor::ResizeVertical},   {0, 1, Cursor::ResizeVertical},
                           {-1, -1, Cursor::ResizeNwSe},      {1, 1, Cursor::ResizeNwSe},
                           {1, -1, Cursor::ResizeNeSw},       {-1, 1, Cursor::ResizeNeSw}};

Vec2 dragged_by(const Input& input) {
  // The whole way since the button went down, not the step since the last frame. Without a pointer
  // it is zero.
  return input.pointer.value_or(input.button().press_position) - input.button().press_position;
}

/// `size` at `position`, moved and cut so that all of it is within `room`.
Rect held_within(const Rect& room, Vec2 position, Vec2 size) {
  for (const auto axis : {&Vec2::x, &Vec2::y}) {
    // The size is cut first, so that a position within the room exists. In a room from 8 to 792, a
    // width of 300 at 600 moves to 492.
    size.*axis = std::min(size.*axis, room.size().*axis);
    position.*axis = std::round(std::max(std::min(position.*axis, room.max.*axis - size.*axis), room.min.*axis));
  }
  return Rect::from_size(position, size);
}

/// How far a window's shadow reaches beyond it.
constexpr double kShadowReach = 24;

Rect title_bar_of(const Rect& rect) { return Rect::from_size(rect.min, {rect.width(), kTitleHeight}); }

/// A window's shadow and background, and with a `title` its title bar.
void paint_window_frame(const Ui& ui, const Rect& rect, std::optional<std::string_view> title) {
  Look look(FaceKind::Window);
  // An empty title still has a bar, so its presence is recorded apart from its text.
  look.with(title.has_value()).with(title.value_or(""));
  paint_face(
      ui, rect, std::move(look), true,
      [&](const Painter& painter, const Rect& at) {
        painter.shadow(at, kWindowRadius);
        painter.rect(at, kWindowRadius, painter.palette().tray, {1, painter.palette().border});
        if (!title) return;
        const Rect bar = title_bar_of(at);
        painter.text(bar.at(kLeftCentre) + Vec2{kWindowMargin, 0}, kLeftCentre, *title, {13, Face::SemiBold},
                     painter.palette().text, {bar.width() - 56});
        painter.hline(bar.min.x + 1, bar.max.x - 1, bar.max.y - 1, painter.palette().separator);
      },
      kShadowReach);
}

void draw_title_bar(Ui& ui, const Rect& rect, std::string_view title, bool& open, WindowState& window) {
  const Rect bar = title_bar_of(rect);
  const Response handle = ui.interact("title", bar, Sense::ClickAndDrag).describe(WidgetKind::Window, title);
  // Positions are worked out from the rectangle at the press, so being held at the screen's edge
  // during a drag adds up no error.
  if (handle.held && ui.input().button().pressed) window.grabbed = rect;
  if (handle.dragged) window.position = window.grabbed.min + dragged_by(ui.input());

  // Lies over the title bar's handle and must come after it to get the pointer.
  const Response close =
      ui.interact("close", Rect::from_centre(bar.at(kRightCentre) - Vec2{19, 0}, {24, 24}), Sense::Click);
  const ControlState state(close);
  Look look(FaceKind::CloseButton);
  // `close.hovered` is needed beside `state.hover`, because it alone picks the colour of the
  // cross.
  look.with(state.hover).with(state.held).with(state.focused).with(close.hovered);
  paint_face(ui, close.rect, std::move(look), state.settled(), [&](const Painter& painter, const Rect& at) {
    paint_flat_face(painter, at, state, false, kControlRadius);
    paint_cross(painter, at.centre(), close.hovered ? painter.palette().text : painter.palette().text_weak);
  });
  // The window is still drawn to the end in this frame; the next call to `window` returns at once.
  if (close.describe(WidgetKind::Button, tr("window.close")).clicked) open = false;
}

void draw_grips(Ui& ui, const Rect& rect, WindowState& window) {
  for (const Grip& grip : kGrips) {
    // A corner is 10 by 10, an edge only 3 thick.
    const double reach = grip.x != 0 && grip.y != 0 ? 2 * kGripThickness : 3;
    // Turns -1, 0 and 1 into 0, 0.5 and 1, the place along each side where the grip sits.
    const Anchor side{(grip.x + 1) / 2.0, (grip.y + 1) / 2.0};
    const Vec2 size{grip.x != 0 ? reach : rect.width(), grip.y != 0 ? reach : rect.height()};
    // All grips share one key and are told apart by their order in `kGrips`.
    const Response response = ui.interact("grip", Rect::anchored(rect.at(side), side, size), Sense::ClickAndDrag);
    if (response.hovered || response.held) ui.ctx().set_cursor(grip.cursor);
    if (!response.held) continue;
    if (ui.input().button().pressed) window.grabbed = rect;

    const Vec2 moved = dragged_by(ui.input());
    // The sign makes a left or top grip grow the window when dragged outwards: from a width of
    // 300, the left one moved by -30 gives 330. With 0 the pointer has no effect on that axis.
    window.size = Vec2{std::max(window.grabbed.width() + grip.x * moved.x, kMinWindowSize.x),
                       std::max(window.grabbed.height() + grip.y * moved.y, kMinWindowSize.y)};
    const Anchor fixed{1 - side.x, 1 - side.y};
    // Placed from the opposite side and the limited size, so the window does not slide along once
    // it has reached its minimum.
    window.position = Rect::anchored(window.grabbed.at(fixed), fixed, *window.size).min;
  }
}

Rect window_rect(const Context& context, const WindowOptions& options, const WindowState& window) {
  const Rect room = context.screen().shrunk(kScreenMargin);
  const double inner_height = options.height ? *options.height + 2 * kWindowMargin : window.content_height;
  // With a width of 300 and a height of 200 asked for, the window is 324 by 260: margins of 12 all
  // round and the title bar of 36.
  const Vec2 size = window.size.value_or(Vec2{options.width + 2 * kWindowMargin, kTitleHeight + inner_height});
  Vec2 first_position = Rect::anchored(room.shrunk(40).at(options.anchor), options.anchor, size).min;
  if (options.top) first_position.y = context.screen().min.y + *options.top;
  // The stored position is left as it is and only the result is held in the room, so a window
  // pushed in by a small screen returns when the screen grows.
  return held_within(room, window.position.value_or(first_position), size);
}

/// The strip of `thickness` along one side of `rect`, and what remains.
std::pair<Rect, Rect> split_off(const Rect& rect, Side side, double thickness) {
  // Both parts start as the whole and then share one moved edge. Taking 5 from the right of 0 to
  // 100 gives a strip from 95 to 100 and a rest from 0 to 95.
  Rect strip = rect;
  Rect rest = rect;
  switch (side) {
    case Side::Left: strip.max.x = rest.min.x = rect.min.x + thickness; break;
    case Side::Top: strip.max.y = rest.min.y = rect.min.y + thickness; break;
    case Side::Right: strip.min.x = rest.max.x = rect.max.x - thickness; break;
    case Side::Bottom: strip.min.y = rest.max.y = rect.max.y - thickness; break;
  }
  return {strip, rest};
}

// Relies on the values of `Side` running round the rectangle, with opposite sides two apart.
Side opposite(Side side) { return static_cast<Side>((std::to_underlying(side) + 2) % 4); }
bool is_upright(Side side) { return side == Side::Left || side == Side::Right; }

// `dragged_size` is none until the user drags the edge, and `content_height` serves panels that
// fit their content.
struct PanelState {
  std::optional<double> dragged_size;
  double size_when_grabbed = 0;
  double content_height = 0;
};

/// Returns whether the edge is under the pointer or being dragged.
bool drag_panel_edge(Ui& ui, const Rect& rect, Side side, const PanelOptions& options, PanelState& panel) {
  // The edge that moves is the one facing the rest of the room: for a left panel, its right edge.
  const Response edge = ui.interact("edge", split_off(rect, opposite(side), kGripThickness).first, Sense::ClickAndDrag);
  const auto axis = is_upright(side) ? &Vec2::x : &Vec2::y;
  if (edge.held) {
    if (ui.input().button().pressed) panel.size_when_grabbed = rect.size().*axis;
    // A right or bottom panel grows against the axis: at 200 wide, a drag by -30 makes it 230.
    const double outwards = side == Side::Left || side == Side::Top ? 1 : -1;
    const double size = std::round(panel.size_when_grabbed + outwards * dragged_by(ui.input()).*axis);
    // Needs `min_size` not above `max_size`, which `panel` checks before it calls this.
    panel.dragged_size = std::clamp(size, options.min_size, options.max_size);
    ui.ctx().request_repaint();
  }
  if (!edge.hovered && !edge.held) return false;
  ui.ctx().set_cursor(is_upright(side) ? Cursor::ResizeHorizontal : Cursor::ResizeVertical);
  return true;
}

}  // namespace

void window(Context& context, Id id, std::string_view title, bool& open, const WindowOptions& options, Body body) {
  if (!open) return;
  auto& window = context.memory<WindowState>(id);
  // Fixed for the whole frame, though the title bar and grips may change `window` meanwhile.
  const Rect rect = window_rect(context, options, window);

  // Behind a modal dialog a window sees no events, so that the dialog's Escape does not close it as well.
  std::vector<desktop::Event> withheld;
  const bool blocked = context.state().modal_is_open();
  if (blocked) withheld.swap(context.input().events);
  draw_layer(context, id, Tier::Window, rect, [&](const Painter& painter) {
    const bool sized = options.height || window.content_height > 0;
    // At opacity 0 the body still runs, which is what measures it.
    Ui ui(painter.with_opacity(sized ? 1 : 0), id, rect);
    paint_window_frame(ui, rect, title);
    draw_title_bar(ui, rect, title, open, window);

    ScrollView view{.rect = rect.shrunk({0, kTitleHeight, 0, 0}), .margin = Margin::all(kWindowMargin)};
    // The content may grow to what the screen allows, not just to the present rectangle: 748 on a
    // screen 800 high.
    if (!options.height) view.room = context.screen().height() - 2 * kScreenMargin - kTitleHeight;
    const Vec2 content = draw_scrolled(ui, id, view, body);
    // Grips come last, over the content and title bar. A window that fits its content has none, so
    // its size stays unset.
    if (options.height) {
      draw_grips(ui, rect, window);
    } else {
      context.state().remember(window.content_height, content.y);
    }
    // Once in use it stays where it is, and grows downwards.
    if (!window.position && ui.input().button().pressed) window.position = rect.min;
  });
  // Gives the events back for whatever is drawn after this window.
  if (blocked) withheld.swap(context.input().events);
  // Catches a drag as well as a newly measured height.
  if (window_rect(context, options, window) != rect) context.request_repaint();
}

void modal(Context& context, Id id, std::string_view title, double width, Body body) {
  ContextState& state = context.state();
  // When the dialog opens, popups and focus from before are dropped. The frame counts as a
  // surprise, since windows drawn earlier in it did not yet know of the dialog.
  if (!state.modal_is_open()) {
    close_popups(context);
    state.focus.widget.reset();
    ++state.surprises;
  }
  // No flag says that the dialog is open: each call marks the current frame, so the caller has to
  // call it in every frame.
  state.modal_frame = state.frame;

  auto& height = context.memory<double>(id);
  const Rect room = context.screen().shrunk(kScreenMargin);
  // `height` already holds the margins, as measured, while `width` is that of the content: 360
  // becomes 400.
  const Vec2 size{width + kModalMargin.size().x, height};
  const Rect rect = held_within(room, Rect::anchored(room.at({0.5, 0.45}), kCentre, size).min, size);
  // The layer covers the screen because the dimming is painted in it, at once, even while the
  // dialog itself is still invisible.
  draw_layer(context, id, Tier::Modal, context.screen(), [&](const Painter& painter) {
    painter.rect(context.screen(), 0, {0, 0, 0, static_cast<std::uint8_t>(context.theme() == Theme::Light ? 70 : 120)});
    Ui ui(painter.with_opacity(height > 0 ? 1 : 0), id, rect);
    ui.set_spacing({8, 6});
    paint_window_frame(ui, rect, std::nullopt);
    ui.interact("dialog", rect, Sense::Hover).describe(WidgetKind::Window, title);
    const Vec2 content =
        draw_scrolled(ui, id, {.rect = rect, .margin = kModalMargin, .room = room.height()}, [&](Ui& inner) {
          heading(inner, title);
          inner.space(2);
          body(inner);
        });
    state.remember(height, content.y);
  });
}

void floating_area(Context& context, Id id, const Rect& rect, Body body) {
  draw_layer(context, id, Tier::Window, rect, [&](const Painter& painter) {
    Ui ui(painter, id, rect);
    body(ui);
  });
}

std::optional<std::size_t> dialog_buttons(Ui& ui, std::span<const DialogButton> buttons) {
  std::optional<std::size_t> clicked;
  ui.space(10);
  ui.right([&](Ui& row) {
    for (std::size_t i = 0; i < buttons.size(); ++i) {
      // The first button is the primary one, so callers put the accepting choice first.
      const ButtonStyle style = i == 0 ? ButtonStyle::Primary : ButtonStyle::Normal;
      if (button(row, buttons[i].text, {.style = style, .enabled = buttons[i].enabled, .width = 76})) clicked = i;
    }
  });
  return clicked;
}

// The list lives until the call returns, so the span over it stays valid.
std::optional<std::size_t> dialog_buttons(Ui& ui, std::initializer_list<DialogButton> buttons) {
  return dialog_buttons(ui, std::span(buttons.begin(), buttons.size()));
}

std::optional<DialogAnswer> answer_row(Ui& ui, DialogButton accept, std::string_view decline) {
  const std::optional<std::size_t> clicked = dialog_buttons(ui, {accept, {decline}});
  // Index 1 is the declining button; no click compares unequal to it. Escape is consumed only when
  // that button was not clicked, and it wins over a click on the accepting one.
  if (clicked == 1 || ui.input().consume_key(Key::Escape)) return DialogAnswer::Decline;
  return clicked ? std::optional(DialogAnswer::Accept) : std::nullopt;
}

Rect panel(Ui& ui, Id key, Side side, const PanelOptions& options, Body body) {
  auto& state = ui.ctx().memory<PanelState>(ui.unique_id(key));
  // A size of 0 asks for a panel that fits its content, and a dragged size is then ignored.
  const bool fits_content = options.size == 0;
  const Rect room = ui.available();
  const double size = fits_content ? state.content_height : state.dragged_size.value_or(options.size);
  // Cut to the room, so that the rest cannot get a negative size.
  const auto [rect, rest] = split_off(room, side, std::min(size, is_upright(side) ? room.width() : room.height()));
  const auto [edge, inside] = split_off(rect, opposite(side), 1);
  ui.painter().rect(rect, 0, options.fill.value_or(ui.palette().panel));

  bool edge_is_lit = false;
  ui.scope(key, [&](Ui&) {
    // Made inside the scope so that it inherits the panel's id.
    Ui inner = ui.child(inside.shrunk(options.margin), Flow::Column);
    inner.clipped(inside, body);
    if (fits_content)
      ui.ctx().state().remember(state.content_height, inner.used_size().y + options.margin.size().y + 1);
    // Equal limits fix the size. The edge comes after the content, so that it gets the pointer
    // where they overlap.
    if (options.max_size > options.min_size) edge_is_lit = drag_panel_edge(ui, rect, side, options, state);
  });
  // Painted only now, when it is known whether the edge is hovered or held.
  ui.painter().rect(edge, 0, edge_is_lit ? ui.palette().accent : options.edge.value_or(ui.palette().border));
  // The panel takes its room by shrinking the area, so the next panel or widget starts in what
  // remains.
  ui.restrict_to(rest);
  return rect;
}

}  // namespace qm::ui::kit
