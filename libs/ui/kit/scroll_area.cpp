#include "ui/kit/scroll_area.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "base/scope_exit.h"
#include "ui/kit/core/control_look.h"
#include "ui/kit/core/scrolling.h"
#include "ui/kit/core/state.h"

namespace qm::ui::kit {
namespace {

constexpr double kPointsPerWheelLine = 48;
/// A notch of the wheel moves at least this share of what is in view, so that a tall area is crossed in a few.
constexpr double kShareOfViewPerWheelLine = 0.25;
constexpr double kMinThumbLength = 24;
/// While the wheel keeps turning with no longer pause than this, the area that it scrolls keeps it, though a list
/// inside that area comes under the pointer.
constexpr double kWheelHoldSeconds = 0.6;

using Axis = double Vec2::*;

struct ScrollState {
  Vec2 offset;
  Vec2 content;
  /// Where the thumb was taken hold of, from its start.
  double grip = 0;
  bool at_end = true;
};

/// Scrolls by each wheel event that can still move this area and leaves the rest to the areas around it, which come
/// later in the frame: a list inside a panel scrolls to its end, and then the panel goes on. While the panel around it
/// holds the wheel, the list leaves it the events.
void follow_wheel(ContextState& state, Id id, Vec2 view, Vec2 range, Vec2& offset) {
  const auto& holder = state.wheel_holder;
  if (holder && state.time - holder->time < kWheelHoldSeconds &&
      std::ranges::find(state.open_scroll_areas, holder->area) != state.open_scroll_areas.end()) {
    return;
  }
  Input& input = state.input;
  const Vec2 per_line{std::max(kPointsPerWheelLine, kShareOfViewPerWheelLine * view.x),
                      std::max(kPointsPerWheelLine, kShareOfViewPerWheelLine * view.y)};
  const Vec2 end{std::max(range.x, 0.0), std::max(range.y, 0.0)};
  std::erase_if(input.events, [&](const desktop::Event& event) {
    const auto* wheel = std::get_if<desktop::WheelEvent>(&event);
    if (!wheel || !is_finite(wheel->delta)) return false;
    Vec2 delta = wheel->unit == desktop::WheelUnit::Lines
                     ? Vec2{wheel->delta.x * per_line.x, wheel->delta.y * per_line.y}
                     : wheel->delta;
    if (wheel->modifiers.shift) delta = {delta.y, delta.x};
    const Vec2 moved{std::clamp(offset.x - delta.x, 0.0, end.x), std::clamp(offset.y - delta.y, 0.0, end.y)};
    if (std::abs(moved.x - offset.x) < 0.5 && std::abs(moved.y - offset.y) < 0.5) return false;
    offset = moved;
    state.wheel_holder = ContextState::WheelHolder{id, state.time};
    return true;
  });
}

/// How far to scroll so that `target` shows in `view`; its start wins when it is the larger.
double distance_to_show(const Rect& target, const Rect& view, Axis axis) {
  return std::min(std::max(target.max.*axis - view.max.*axis, 0.0), target.min.*axis - view.min.*axis);
}

void draw_scroll_bar(Ui& ui, const Rect& view, Axis axis, ScrollState& scroll) {
  const Axis across = axis == &Vec2::y ? &Vec2::x : &Vec2::y;
  Rect track = view;
  track.min.*across = view.max.*across - kScrollGutter;
  const double shown = view.size().*axis;
  const double length = std::min(std::max(shown * shown / scroll.content.*axis, kMinThumbLength), shown * 0.95);
  const double travel = shown - length;
  const double range = scroll.content.*axis - shown;
  if (travel <= 0) return;
  const double start = view.min.*axis + travel * clamp01(scroll.offset.*axis / range);

  const Response bar = ui.interact(axis == &Vec2::y ? "vertical bar" : "horizontal bar", track, Sense::ClickAndDrag);
  if (bar.held && ui.input().pointer) {
    const double pointer = (*ui.input().pointer).*axis;
    if (ui.input().button().pressed) {
      scroll.grip = pointer >= start && pointer <= start + length ? pointer - start : length / 2;
    }
    scroll.offset.*axis = (pointer - scroll.grip - view.min.*axis) / travel * range;
  }

  Rect thumb = track;
  thumb.min.*axis = start;
  thumb.max.*axis = start + length;
  const double lit = ui.ctx().animate(bar.id, bar.hovered || bar.held);
  Look look(FaceKind::ScrollThumb);
  look.with(lit);
  paint_face(ui, thumb, std::move(look), lit == 0 || lit == 1, [&](const Painter& painter, const Rect& rect) {
    painter.rect(rect.shrunk(3 - lit), 3, faded(painter.palette().text_weak, 0.45 + 0.3 * lit));
  });
}

}  // namespace

Vec2 draw_scrolled(Ui& ui, Id id, const ScrollView& view, Body body) {
  ContextState& state = ui.ctx().state();
  auto& scroll = ui.ctx().memory<ScrollState>(id);
  const Rect& rect = view.rect;
  const auto overflows = [&](Axis axis) {
    return scroll.content.*axis > rect.size().*axis + 0.5 && (axis == &Vec2::y || view.options.horizontal);
  };
  const bool vertical = overflows(&Vec2::y);
  const bool horizontal = overflows(&Vec2::x);
  Margin margin = view.margin;
  if (vertical && !ui.measuring()) margin.right = std::max(margin.right, kScrollGutter);
  if (horizontal) margin.bottom = std::max(margin.bottom, kScrollGutter);

  const Vec2 drawn_at = scroll.offset;
  const Rect bounds = Rect::from_size(rect.min - drawn_at, {rect.width(), view.room.value_or(rect.height())});
  Ui inner = ui.child(bounds.shrunk(margin), Flow::Column);
  const std::optional<Rect> earlier_target = std::exchange(state.scroll_target, std::nullopt);
  {
    state.open_scroll_areas.push_back(id);
    const ScopeExit closed([&] { state.open_scroll_areas.pop_back(); });
    inner.scope(id, [&](Ui&) { inner.clipped(rect, body); });
  }
  scroll.content = inner.used_size() + margin.size();
  if (overflows(&Vec2::y) != vertical || overflows(&Vec2::x) != horizontal) ++state.surprises;

  const Vec2 range{horizontal ? scroll.content.x - rect.width() : 0, scroll.content.y - rect.height()};
  if (view.options.stick_to_end && scroll.at_end) scroll.offset.y = range.y;
  if (state.scroll_target) {
    for (const Axis axis : {&Vec2::x, &Vec2::y})
      scroll.offset.*axis += distance_to_show(*state.scroll_target, rect, axis);
  }
  if ((vertical || horizontal) && ui.interact("wheel", rect, Sense::Hover).contains_pointer && !state.beneath_popup()) {
    follow_wheel(state, id, rect.size(), range, scroll.offset);
  }

  // Keys reach the content, and scroll to it; they pass the bars by.
  const bool in_keyboard_layer = std::exchange(state.focus.in_keyboard_layer, false);
  ui.scope(id, [&](Ui&) {
    if (vertical) draw_scroll_bar(ui, rect, &Vec2::y, scroll);
    if (horizontal) draw_scroll_bar(ui, rect, &Vec2::x, scroll);
  });
  state.focus.in_keyboard_layer = in_keyboard_layer;

  for (const Axis axis : {&Vec2::x, &Vec2::y}) {
    scroll.offset.*axis = std::round(std::clamp(scroll.offset.*axis, 0.0, std::max(range.*axis, 0.0)));
  }
  scroll.at_end = scroll.offset.y >= range.y - 1;
  if (scroll.offset != drawn_at) ++state.surprises;
  state.scroll_target =
      state.scroll_target ? state.scroll_target->translated(drawn_at - scroll.offset) : earlier_target;
  return scroll.content;
}

Rect scroll_area(Ui& ui, Id key, const ScrollOptions& options, Body body) {
  const Id id = ui.unique_id(key);
  auto& content = ui.ctx().memory<Vec2>(id);
  const double height = options.max_height ? std::min(content.y, *options.max_height) : ui.available().height();
  const double room = ui.available_width();
  const Rect rect = ui.allocate({ui.stretch_width(std::min(content.x + kScrollGutter, room)), height});

  const Rect view = ui.measuring() ? Rect::from_size(rect.min, {room, height}) : rect;
  const Vec2 measured = draw_scrolled(ui, id, {.rect = view, .room = options.max_height, .options = options}, body);
  if (options.max_height && std::min(measured.y, *options.max_height) != height) ++ui.ctx().state().surprises;
  if (ui.measuring()) ui.ctx().state().remember(content.x, measured.x);
  content = measured;
  return rect;
}

void visible_rows(Ui& ui, std::size_t count, double row_height, FunctionRef<void(Ui&, std::size_t)> row) {
  const Rect all = ui.allocate({ui.stretch_width(160), static_cast<double>(count) * row_height});
  const Rect& clip = ui.painter().clip();
  const auto first = saturating_cast<std::size_t>((clip.min.y - all.min.y) / row_height);
  const auto end = std::min(saturating_cast<std::size_t>(std::ceil((clip.max.y - all.min.y) / row_height)), count);
  for (std::size_t i = first; i < end; ++i) {
    const Rect rect =
        Rect::from_size(all.min + Vec2{0, static_cast<double>(i) * row_height}, {all.width(), row_height});
    ui.place(rect, Flow::Column, [&](Ui& place) { place.scope(Id().with(i), [&](Ui&) { row(place, i); }); });
  }
}

void scroll_to(Ui& ui, const Rect& rect) { ui.ctx().state().scroll_target = rect; }

}  // namespace qm::ui::kit
