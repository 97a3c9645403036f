/*
 * Keeps the open popups of a context as a stack and draws each from the code that asks for it, so
 * a popup lasts just as long as that code goes on asking. `popup_depth` counts the popups around
 * what is being drawn, and a caller's popup is the entry at that depth with the caller's id. In a
 * frame, `route_to_popups` must take presses and keys before the widgets see them, drawing then
 * opens, measures and paints, and `retire_popups` comes last to drop what was not drawn. Menus are
 * popups whose items change the stack; tooltips stay off it and hand one owner from frame to
 * frame.
 */
#include "ui/kit/popups.h"

#include <algorithm>
#include <cmath>

#include "ui/kit/core/control_look.h"
#include "ui/kit/core/scrolling.h"
#include "ui/kit/core/state.h"

namespace qm::ui::kit {
namespace {

constexpr double kScreenMargin = 4;
constexpr int kMaxMeasuringPasses = 3;

constexpr double kTooltipDelay = 0.5;
/// So soon after one tooltip, the next shows at once.
constexpr double kTooltipGrace = 0.25;
constexpr double kTooltipWidth = 340;

constexpr double kItemHeight = 26;
// Room at the left of an item: a mark 16 points wide is centred 15 points in, and the text starts
// at 30.
constexpr double kItemGutter = 30;
/// The pointer may cross other items on its way into a submenu for this long.
constexpr double kSubmenuPatience = 0.25;
constexpr PopupOptions kMenuOptions{.min_width = 170};

// Opens `id` directly above what is being drawn, replacing whatever was open there and further up.
// Opening it again while it is open changes nothing, so it keeps its measured size and the place
// where it was opened.
void open_as(ContextState& state, Id id, PopupKind kind) {
  if (state.popup_depth > state.popups.size()) return;  // The enclosing popup has just closed.
  if (state.popup_depth < state.popups.size() && state.popups[state.popup_depth].id == id) return;
  state.popups.resize(state.popup_depth);
  state.popups.push_back({id, kind, state.input.pointer.value_or(Vec2{}), state.frame});
  // `popup` compares this count before and after it runs a body, to learn whether a measurement
  // was disturbed.
  ++state.surprises;
}

/// The popup `id`, if it is open directly above what is being drawn.
OpenPopup* next_popup(ContextState& state, Id id) {
  // The result points into the vector, so it must be looked up again after anything that may open
  // or close a popup.
  const bool open = state.popup_depth < state.popups.size() && state.popups[state.popup_depth].id == id;
  return open ? &state.popups[state.popup_depth] : nullptr;
}

/// Where a box of `size` goes: next to `anchor`, on its other side if only that has the room, and always on screen.
Rect place_next_to(const Rect& anchor, Placement placement, Vec2 size, const Rect& screen) {
  const Rect room = screen.shrunk(kScreenMargin);
  const auto axis = placement == Placement::Below ? &Vec2::y : &Vec2::x;
  Vec2 at = anchor.min;
  at.*axis = anchor.max.*axis;
  // With a screen 768 high, an anchor from 700 to 724 and a box 100 high, 824 is past the limit of
  // 764 while 600 is free above, so the box goes to 600. If neither side has the room it stays on
  // the first side and is pushed back below.
  if (at.*axis + size.*axis > room.max.*axis && anchor.min.*axis - size.*axis >= room.min.*axis) {
    at.*axis = anchor.min.*axis - size.*axis;
  }
  for (const auto each : {&Vec2::x, &Vec2::y}) {
    // The lower limit is applied last, so a box larger than the room lines up with its top or left
    // edge and runs over at the other end.
    at.*each = std::round(std::max(std::min(at.*each, room.max.*each - size.*each), room.min.*each));
  }
  return Rect::from_size(at, size);
}

void paint_popup_frame(const Painter& painter, const Rect& rect) {
  const Palette& palette = painter.palette();
  painter.shadow(rect, kControlRadius);
  painter.rect(rect, kControlRadius, palette.popup, {1, palette.border});
}

/// Takes a press away from the widgets. Its release then finds the button not held, and is ignored too.
void swallow_press(Input& input, Button button) {
  input.buttons[std::to_underlying(button)] = {};
  input.consume_all<desktop::ButtonEvent>();
}

void close_popups_outside_press(ContextState& state, Button button) {
  const std::size_t before = state.popups.size();
  const Vec2 at = state.input.button(button).press_position;
  // Becomes the number of popups up to and including the topmost one under the press. With a menu
  // and its submenu open, a press in the menu gives 1 and a press outside both gives 0.
  std::size_t keep = before;
  while (keep > 0 && !state.popups[keep - 1].rect.contains(at)) --keep;
  // A press in the top popup closes nothing. Nor does one in the parent of a submenu: the parent's
  // items must still get it, and they steer the submenu themselves.
  if (keep == before || (keep > 0 && state.popups[keep].kind == PopupKind::Submenu)) return;
  state.popups.resize(keep);
  // A secondary press goes on to the widgets, so that one press can close a context menu and begin
  // the click that opens the next.
  if (button != Button::Secondary) swallow_press(state.input, button);
}

enum class ItemKind : std::uint8_t { Command, Submenu };

Response draw_item(Ui& ui, std::string_view text, const MenuItemOptions& options, ItemKind kind) {
  return draw_enabled_if(ui, options.enabled, [&] {
    const Painter& painter = ui.painter();
    const Palette& palette = ui.palette();
    const double shortcut = options.shortcut.empty() ? 0 : painter.text_size(options.shortcut, kSmallFont).x + 16;
    const double trailing = shortcut + 22;
    // A text 60 wide with a shortcut 40 wide gives a trailing part of 40 + 16 + 22 = 78 and a
    // natural width of 30 + 60 + 78 = 168. The text is later fitted to the width without gutter
    // and trailing part, so it cannot run into the shortcut.
    const double natural = kItemGutter + painter.text_size(text, kBodyFont).x + trailing;
    const Response response = ui.allocate(text, {ui.stretch_width(natural), kItemHeight}, Sense::Click);
    const Rect& rect = response.rect;
    // The item of an open submenu stays lit while the pointer is inside that submenu.
    if (response.hovered || response.focused || next_popup(ui.ctx().state(), response.id)) {
      painter.rect(rect, 4, palette.hover);
    }

    const Rect gutter = Rect::from_centre(rect.at(kLeftCentre) + Vec2{kItemGutter / 2, 0}, {16, 16});
    if (options.icon) {
      if (options.checked == true) painter.rect(gutter.expanded(3), 4, palette.selected, {1, palette.selected_border});
      (*options.icon)(painter, gutter);
    } else if (options.checked == true) {
      paint_check_mark(painter, gutter.centre(), palette.accent);
    }
    painter.text(rect.at(kLeftCentre) + Vec2{kItemGutter, 0}, kLeftCentre, text, kBodyFont, palette.text,
                 {rect.width() - kItemGutter - trailing});
    const Vec2 right = rect.at(kRightCentre) - Vec2{10, 0};
    painter.text(right, kRightCentre, options.shortcut, kSmallFont, palette.text_weak);
    if (kind == ItemKind::Submenu) paint_chevron(painter, right - Vec2{2, 0}, Direction::Right, palette.text_weak);
    return response.describe(WidgetKind::MenuItem, text, options.checked, options.shortcut);
  });
}

/// Opens and closes the submenu of `item` as the pointer and the keys ask.
void steer_submenu(ContextState& state, const Response& item) {
  // Outside a popup, or when the enclosing one has closed during this frame, there is no parent
  // entry to look at below. In the second case `open_as` ignores the click as well.
  if (state.popup_depth == 0 || state.popup_depth > state.popups.size()) {
    if (item.clicked) open_as(state, item.id, PopupKind::Submenu);
    return;
  }
  if (item.clicked || (item.focused && state.input.consume_key(Key::Right))) {
    return open_as(state, item.id, PopupKind::Submenu);
  }
  const bool open = next_popup(state, item.id) != nullptr;
  const bool by_keys = state.focus.widget.has_value();
  const auto over = [&](std::size_t depth) {
    return state.input.pointer && state.popups[depth].rect.contains(*state.input.pointer);
  };
  // Hovering counts only while no widget has the focus; otherwise a resting pointer would work
  // against the keys.
  const bool wants_open = !open && item.hovered && !by_keys;
  // The pointer has to be in the parent menu, off this item and off the submenu. Leaving both
  // popups keeps the submenu open. `open` is tested first because it guarantees that the entry at
  // `popup_depth` exists.
  const bool wants_closed =
      open && !item.contains_pointer && !by_keys && over(state.popup_depth - 1) && !over(state.popup_depth);
  if (!wants_open && !wants_closed) return;

  const double wait = state.hovered_since + kSubmenuPatience - state.time;
  const bool another_is_open = state.popups.size() > state.popup_depth;
  // With a submenu open, a change waits until the patience has run out and the pointer rests.
  // Hovered since 10.0, at 10.1 there is 0.15 left to wait. With none open, the first one opens at
  // once.
  if (another_is_open && (wait > 0 || state.input.pointer_delta != Vec2{})) {
    item.context->request_repaint(wait);
  } else if (wants_open) {
    open_as(state, item.id, PopupKind::Submenu);
  } else {
    state.popups.resize(state.popup_depth);
    ++state.surprises;
  }
}

}  // namespace

void open_popup(Context& context, Id id) { open_as(context.state(), id, PopupKind::Plain); }

// Finds the popup at any depth, unlike `next_popup`, which looks just above what is being drawn.
bool is_popup_open(const Context& context, Id id) {
  const auto& popups = context.state().popups;
  return std::ranges::find(popups, id, &OpenPopup::id) != popups.end();
}

bool any_popup_open(const Context& context) { return !context.state().popups.empty(); }
// May be called from inside a popup's body. `popup_depth` then exceeds the size of the stack until
// the enclosing `popup` calls return, which is why the depth is checked before the stack is
// indexed.
void close_popups(Context& context) { context.state().popups.clear(); }

void route_to_popups(ContextState& state) {
  if (state.popups.empty()) return;
  Input& input = state.input;
  for (const Button button : {Button::Primary, Button::Secondary, Button::Middle}) {
    if (input.button(button).pressed) return close_popups_outside_press(state, button);
  }
  // While text is being typed, Escape and Left are left for the text field.
  if (state.typing) return;
  // A copy, because its id is still needed after the entry is popped. Focus returns to that id,
  // which for a submenu is its item.
  const OpenPopup top = state.popups.back();
  if (input.consume_key(Key::Escape) || (top.kind == PopupKind::Submenu && input.consume_key(Key::Left))) {
    state.popups.pop_back();
    state.focus.widget = top.id;
  }
}

void retire_popups(ContextState& state) {
  // The first popup not drawn in this frame takes those above it along, since they were opened
  // from within it.
  const auto stale =
      std::ranges::find_if(state.popups, [&](const OpenPopup& p) { return p.seen_frame != state.frame; });
  state.popups.erase(stale, state.popups.end());

  TooltipState& tooltip = state.tooltip;
  // A new owner starts its delay afresh, while `last_shown` is carried over so that the grace
  // period works from one widget to the next. If no widget asked in this frame, the owner becomes
  // empty.
  if (tooltip.owner != tooltip.next_owner) {
    tooltip = {.owner = tooltip.next_owner, .owned_since = state.time, .last_shown = tooltip.last_shown};
  }
  tooltip.next_owner.reset();
}

bool popup(Context& context, Id id, const Rect& anchor, Body body, const PopupOptions& options) {
  ContextState& state = context.state();
  OpenPopup* open = next_popup(state, id);
  if (!open) return false;
  const Vec2 room = context.screen().shrunk(kScreenMargin).size();
  // The minimum width wins over the maximum, and the room on screen wins over both.
  const double max_width = std::min(std::max(options.max_width, options.min_width), room.x);
  const double max_height = std::min(options.max_height, room.y);
  const bool measuring = !open->measured;
  const double gutter = open->content.y > max_height ? kScrollGutter : 0;
  // A popup that is not yet measured is laid out in the largest size it may take, and later frames
  // use what its content needed. Content 600 high under a limit of 500 gives a height of 500 and
  // adds the scroll gutter to the width.
  const Vec2 size = measuring ? Vec2{max_width, max_height}
                              : Vec2{std::min(std::max(open->content.x + gutter, options.min_width), max_width),
                                     std::min(open->content.y, max_height)};
  const Rect rect = place_next_to(anchor, options.placement, size, context.screen());
  // Without this mark `retire_popups` would close the popup at the end of the frame.
  open->seen_frame = state.frame;
  open->rect = rect;

  Vec2 content;
  const int earlier_surprises = state.surprises;
  // Popups opened or looked up by the body belong one level higher, so the depth must be raised
  // around the drawing and lowered again straight after.
  ++state.popup_depth;
  // While it is being measured it is invisible, and has no place to take the pointer.
  draw_layer(context, Id("popup").with(state.popup_depth), Tier::Popup, measuring ? Rect{} : rect,
             [&](const Painter& painter) {
               Ui ui(painter.with_opacity(measuring ? 0 : 1), id, rect);
               ui.set_spacing(options.spacing);
               if (measuring) ui.start_measuring();
               paint_popup_frame(ui.painter(), rect);
               content = draw_scrolled(ui, id, {.rect = rect, .margin = options.margin, .room = max_height}, body);
             });
  --state.popup_depth;

  // The body may have closed this popup or moved the vector by opening another, so the earlier
  // pointer is no longer valid. The result is still true, as the body did run.
  open = next_popup(state, id);
  if (!open) return true;
  if (measuring) {
    // The measurement stands if nothing was opened, closed or measured inside the body. Otherwise
    // it is repeated, and the third disturbed pass is accepted so that this comes to an end.
    open->measured = state.surprises == earlier_surprises || ++open->measuring_passes == kMaxMeasuringPasses;
    open->content.x = std::ceil(content.x);
    // Makes an enclosing popup that is itself being measured take another pass.
    ++state.surprises;
  } else if (content.x > size.x + 0.5 && size.x < max_width) {
    state.remember(open->content.x, std::ceil(content.x));
  }
  state.remember(open->content.y, content.y);
  return true;
}

// A primary press on the opener while the popup is open normally lies outside the popup, so
// `route_to_popups` closes it and swallows the press. Clicking the opener again therefore closes
// rather than reopens.
bool popup_on_click(const Response& opener, Body body, const PopupOptions& options) {
  if (opener.clicked) open_popup(*opener.context, opener.id);
  return popup(*opener.context, opener.id, opener.rect.shrunk(Margin::symmetric(0, -2)), body, options);
}

// The menu has an id of its own, so the target can also open a popup under its plain id. It is
// anchored where the pointer was on opening and does not follow it.
bool context_menu(const Response& target, Body body) {
  const Id id = target.id.with("context menu");
  if (target.secondary_clicked) open_popup(*target.context, id);
  const OpenPopup* open = next_popup(target.context->state(), id);
  if (!open) return false;
  // Just off the pointer, so that no item lies under it by chance.
  const Vec2 at = open->opened_at + Vec2{1, 1};
  return popup(*target.context, id, {at, at}, body, kMenuOptions);
}

void tooltip(const Response& target, Body body) {
  Context& context = *target.context;
  ContextState& state = context.state();
  TooltipState& tip = state.tooltip;
  if (!target.contains_pointer || state.beneath_popup() || next_popup(state, target.id)) return;
  if (std::ranges::any_of(state.input.buttons, &ButtonState::held)) return;
  // A claim for the next frame: `retire_popups` makes it the owner. If several targets ask in one
  // frame, the last one wins.
  tip.next_owner = target.id;
  const double delay = state.time - tip.last_shown < kTooltipGrace ? 0 : kTooltipDelay;
  if (tip.owner != target.id) return context.request_repaint(delay);
  if (tip.dismissed) return;
  // Owned since 10.0 with a delay of 0.5, at 10.2 the tooltip asks for a repaint in 0.3 and draws
  // nothing yet.
  if (const double wait = tip.owned_since + delay - state.time; wait > 0) return context.request_repaint(wait);
  tip.last_shown = state.time;

  // Below a small widget, and below the pointer on a large one.
  const Vec2 pointer = state.input.pointer.value_or(target.rect.min);
  const bool small = target.rect.height() <= 96;
  const double left = target.rect.width() <= 120 ? target.rect.min.x : pointer.x - 12;
  // For a target 300 wide and 200 high with the pointer at (150, 100), the anchor is at x = 138
  // from y = 92 to 122. The tooltip then starts at 122, or ends at 92 if there is room just above.
  const Rect anchor{{left, small ? target.rect.min.y - 4 : pointer.y - 8},
                    {left, small ? target.rect.max.y + 4 : pointer.y + 22}};
  constexpr Margin kMargin = Margin::symmetric(8, 5);
  // The size comes from the last time this tooltip was drawn. Until its width is above zero it is
  // drawn fully transparent, just to be measured.
  auto& size = context.memory<Vec2>(target.id.with("tooltip"));
  const Rect rect = place_next_to(anchor, Placement::Below, size, context.screen());
  draw_layer(context, "tooltip", Tier::Tooltip, rect, [&](const Painter& painter) {
    const Rect bounds = Rect::from_size(rect.shrunk(kMargin).min, {kTooltipWidth, context.screen().height()});
    Ui ui(painter.with_opacity(size.x > 0 ? 1 : 0), target.id, bounds);
    ui.start_measuring();
    ui.set_spacing({8, 2});
    paint_popup_frame(ui.painter(), rect);
    body(ui);
    state.remember(size.x, ui.used_size().x + kMargin.size().x);
    state.remember(size.y, ui.used_size().y + kMargin.size().y);
  });
}

Response menu_item(Ui& ui, std::string_view text, const MenuItemOptions& options) {
  const Response response = draw_item(ui, text, options, ItemKind::Command);
  // Closes the whole stack, parent menus included. The enclosing `popup` calls notice it when they
  // look their entry up again.
  if (response.clicked) close_popups(ui.ctx());
  return response;
}

Response submenu(Ui& ui, std::string_view text, Body body, const MenuItemOptions& options) {
  const Response item = draw_item(ui, text, options, ItemKind::Submenu);
  // Steering comes before `popup`, so a submenu opened here is drawn in the same frame.
  steer_submenu(ui.ctx().state(), item);
  PopupOptions beside = kMenuOptions;
  beside.placement = Placement::Beside;
  popup(ui.ctx(), item.id, item.rect.shrunk(Margin::symmetric(-2, -kMenuMargin)), body, beside);
  return item;
}

void menu_bar(Ui& ui, Body menus) {
  ui.row([&](Ui& bar) {
    bar.set_spacing({0, 0});
    menus(bar);
  });
}

Response menu(Ui& ui, std::string_view title, Body body) {
  ContextState& state = ui.ctx().state();
  const double width = ui.painter().text_size(title, kBodyFont).x + 2 * kControlPadding;
  const Response response = ui.allocate(title, {width, 24}, Sense::Click).describe(WidgetKind::MenuItem, title);
  const bool browsing = !state.popups.empty() && state.popups.front().kind == PopupKind::BarMenu;
  // Once a bar menu is open, moving onto another title is enough to switch to its menu, as
  // `open_as` replaces the entry at this depth.
  if (response.clicked || (browsing && response.contains_pointer)) open_as(state, response.id, PopupKind::BarMenu);

  const bool open = next_popup(state, response.id) != nullptr;
  ui.painter().rect(response.rect, 4, open ? ui.palette().pressed : faded(ui.palette().hover, hover_amount(response)));
  ui.painter().text(response.rect.centre(), kCentre, title, kBodyFont, ui.palette().text);
  // A menu that is too long scrolls, rather than slide up over the bar.
  const Rect anchor = response.rect.shrunk(Margin::symmetric(0, -2));
  PopupOptions below = kMenuOptions;
  // On a screen ending at 800 with the anchor ending at 26, the limit is 800 - 4 - 26 = 770, which
  // fits below exactly, so `place_next_to` has no cause to move the menu.
  below.max_height = ui.ctx().screen().max.y - kScreenMargin - anchor.max.y;
  popup(ui.ctx(), response.id, anchor, body, below);
  return response;
}

}  // namespace qm::ui::kit
