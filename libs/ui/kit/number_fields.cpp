/*
 * Lets numbers be changed by dragging a slider's knob or a number field, or by typing over their
 * text. Between frames both keep a `PendingNumber` in the context's memory, which `pending_number`
 * hands out and forgets once the widget has not been drawn for a frame. While a drag lasts,
 * `follow_drag` writes the dragged number into the caller's value in each frame, and it reports
 * the commit in the first frame without one. Typed text is held apart from the value until the
 * edit is committed, then read, clamped and compared with the old value.
 */
#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/numeric.h"
#include "base/text.h"
#include "ui/kit/core/control_look.h"
#include "ui/kit/core/state.h"
#include "ui/kit/core/text_editing.h"
#include "ui/kit/fields.h"

namespace qm::ui::kit {
namespace {

// The track is inset by this at both ends, so that the knob stays within the widget at 0 and at 1.
constexpr double kKnobRadius = 7;

/// The value of a drag that is under way.
struct PendingNumber {
  // The last number dragged to. It is empty when no drag is under way, which is how `follow_drag`
  // knows that there is nothing to commit.
  std::optional<double> value;
  // The value when the drag began. The whole movement is added to it, so that rounding does not
  // pile up from frame to frame.
  double start = 0;
  // The frame in which `pending_number` last handed this out.
  std::uint64_t drawn_frame = 0;
  /// What is being typed instead, and what that was at first.
  std::optional<std::string> typed;
  // Compared with `typed` to tell an edit from a mere look.
  std::string untouched;
};

// Ask once per id and frame. Last drawn in frame 10 and asked for in 11, the state is kept; asked
// for in 12, or a second time in 11, it starts afresh, and a drag or text under way is dropped.
PendingNumber& pending_number(Ui& ui, Id id) {
  auto& pending = ui.ctx().memory<PendingNumber>(id);
  const std::uint64_t frame = ui.ctx().state().frame;
  if (pending.drawn_frame + 1 != frame) pending = {};
  pending.drawn_frame = frame;
  return pending;
}

/// Shows `dragged` while there is one, and commits the last of them when there no longer is.
void follow_drag(Response& response, PendingNumber& pending, std::optional<double> dragged, double& value) {
  if (dragged) {
    // Compared before the pending value is overwritten. The first frame of a drag has no earlier
    // one and compares with the caller's value.
    response.changed = *dragged != pending.value.value_or(value);
    value = *(pending.value = dragged);
  } else if (pending.value) {
    response.committed = true;
    // The exchange empties the pending value, so the commit is reported in a single frame. The
    // value is written once more, for a caller that passed in its stored number and not the
    // dragged one.
    value = *std::exchange(pending.value, std::nullopt);
  }
}

double rounded_to_decimals(double value, int decimals) {
  // A negative count rounds to tens, hundreds and so on: 1234 with -2 gives round(12.34) * 100 =
  // 1200.
  if (decimals < 0) return std::round(value / std::pow(10, -decimals)) * std::pow(10, -decimals);
  // Adding 0 turns -0 into 0.
  return std::round(value * std::pow(10, decimals)) / std::pow(10, decimals) + 0.0;
}

/// The number with the fewest digits within `tolerance` of `value`.
double roundest_near(double value, double tolerance) {
  // Goes from billions down to 11 decimals and takes the first that is near enough. For 37.26
  // within 0.5, tens give 40, which is too far off, and whole numbers give 37.
  for (int decimals = -9; decimals < 12; ++decimals) {
    if (const double round = rounded_to_decimals(value, decimals); std::abs(round - value) <= tolerance) return round;
  }
  return value;
}

/// Where `value` lies along the track, from 0 to 1.
double slider_fraction(double value, const SliderOptions& options) {
  if (options.logarithmic) {
    // Needs ends above 0. From 1 to 100 the value 10 lies at ln 10 / ln 100 = 0.5. Equal ends give
    // a span of 0, and the knob rests at the start.
    const double span = std::log(options.max / options.min);
    return span > 0 ? clamp01(std::log(value / options.min) / span) : 0;
  }
  const double range = options.max - options.min;
  return range > 0 ? clamp01((value - options.min) / range) : 0;
}

double slider_value_at(double x, const Rect& track, const SliderOptions& options) {
  const double range = options.max - options.min;
  const double fraction = clamp01((x - track.min.x) / track.width());
  // The ends are given exactly, even where the steps miss them: from 0 to 10 in steps of 3 the
  // last step is 9, yet the far end of the track gives 10.
  if (fraction == 0 || fraction == 1) return fraction == 0 ? options.min : options.max;
  if (options.logarithmic) {
    // Rounded to what a point of the track is worth where the pointer is.
    const double value = options.min * std::pow(options.max / options.min, fraction);
    // The slope of the curve at this value. From 1 to 100 on a track of 200 points, a point near
    // 10 is worth 10 * 4.6 / 200 = 0.23, so rounding may move the value by 0.115.
    const double point = value * std::log(options.max / options.min) / track.width();
    return std::clamp(roundest_near(value, point / 2), options.min, options.max);
  }
  // Steps count from `min`: from 0 to 10 by 3, the middle gives round(5 / 3) * 3 = 6. Without a
  // step the value may be rounded by half a point's worth.
  const double value = options.step > 0 ? options.min + std::round(fraction * range / options.step) * options.step
                                        : roundest_near(options.min + fraction * range, range / track.width() / 2);
  return std::clamp(value, options.min, options.max);
}

void paint_slider(const Ui& ui, const Response& response, const Rect& track, double fraction) {
  const Painter& painter = ui.painter();
  const Palette& palette = ui.palette();
  const Vec2 knob = track.at({fraction, 0.5});
  // The margin of 1 - 7 = -6 widens the rail by 6 points at both ends, nearly to the outer edge of
  // a knob resting there.
  const Rect rail = track.shrunk(Margin::symmetric(1 - kKnobRadius, 0));
  painter.rect(rail, 2, palette.pressed);
  painter.rect({rail.min, {knob.x, rail.max.y}}, 2, palette.accent);
  const double lit = response.held || response.focused ? 1 : hover_amount(response);
  if (lit > 0) painter.circle(knob, kKnobRadius + 3, faded(palette.accent, 0.2 * lit));
  painter.circle(knob, kKnobRadius - 0.5, kWhite, {1, mix_colour(palette.border_strong, palette.accent, lit)});
}

std::optional<double> parse_typed_number(std::string_view text, const DragValueOptions& options) {
  text = trim(text);
  // The suffix may be typed or left out, and its blanks do not count: with " %" as suffix, "1,5 %"
  // is read as 1.5. A comma stands for the decimal point, so "1,000" is 1.
  if (const auto suffix = trim(options.suffix); text.ends_with(suffix)) text.remove_suffix(suffix.size());
  const auto number = parse_double(replace_all(replace_all(trim(text), ",", "."), "−", "-"));
  if (!number || !std::isfinite(*number)) return std::nullopt;
  return std::clamp(*number, options.min, options.max);
}

Response type_number(Ui& ui, Response response, PendingNumber& pending, double& value,
                     const DragValueOptions& options) {
  edit_text(ui, response, *pending.typed, {.autofocus = true});
  // A number that was only looked at keeps the digits that were not shown.
  const bool edited = response.committed && pending.typed != pending.untouched;
  const auto number = edited ? parse_typed_number(*pending.typed, options) : std::nullopt;
  // Replaces what `edit_text` reported: a text that is unreadable, untouched or gives the same
  // number commits nothing. It has to be worked out before `value` is overwritten.
  response.changed = response.committed = number && *number != value;
  if (number) value = *number;
  // Leaving the field ends the typing, whether or not the text could be read. From the next frame
  // the draggable number is back.
  if (!response.focused) pending.typed.reset();
  return response;
}

/// A number as it is typed, with or without the unit of its text: "35", "35 %", "1,5".
std::optional<double> leading_number(std::string_view text) {
  const std::string plain = replace_all(replace_all(std::string(trim(text)), ",", "."), "−", "-");
  std::size_t end = 0;
  // Stops at the first character that cannot belong to a plain number, and takes a minus just at
  // the start. "1e5" is therefore read as 1.
  while (end < plain.size() && (std::isdigit(static_cast<unsigned char>(plain[end])) || plain[end] == '.' ||
                                (end == 0 && plain[end] == '-'))) {
    ++end;
  }
  const auto number = parse_double(std::string_view(plain).substr(0, end));
  return number && std::isfinite(*number) ? number : std::nullopt;
}

/// A click on a slider's text lets its value be typed there. Tells whether a new value was entered, and `typing`
/// whether the text is being typed now.
bool type_over_caption(Ui& ui, std::string_view name, const Rect& place, double& value, const SliderOptions& options,
                       bool& typing) {
  // Has an id of its own, so that its typing and the drag of the knob do not share a
  // `PendingNumber`.
  Response caption = ui.interact(Id(name).with("typed"), place, Sense::Click);
  PendingNumber& pending = pending_number(ui, caption.id);
  if (!pending.typed) {
    if (!caption.clicked) return false;
    pending.typed = pending.untouched = options.format(value);
    ++ui.ctx().state().surprises;
  }
  typing = true;
  edit_text(ui, caption, *pending.typed, {.autofocus = true});
  const bool edited = caption.committed && pending.typed != pending.untouched;
  const auto read =
      edited ? (options.parse ? options.parse(*pending.typed) : leading_number(*pending.typed)) : std::nullopt;
  // Comes after the text was read, as this discards it.
  if (!caption.focused) pending.typed.reset();
  if (!read) return false;
  const double step = options.step;
  // Snaps to the slider's steps as a drag does: with steps of 5 from 0, a typed 37 becomes 35. The
  // clamp below follows, since a step may lie past the end.
  const double typed = step > 0 ? options.min + std::round((*read - options.min) / step) * step : *read;
  const double clamped = std::clamp(typed, options.min, options.max);
  if (clamped == value) return false;
  value = clamped;
  return true;
}

}  // namespace

Response slider(Ui& ui, std::string_view name, double& value, const SliderOptions& options) {
  const Painter& painter = ui.painter();
  // The width kept free at the right for the text. Without a format it stays 0 and the track gets
  // the whole width.
  double caption = 0;
  if (options.format) {
    // Room for the widest of the ends, so that the track keeps its length during a drag.
    for (const double end : {options.min, options.max}) {
      caption = std::max({caption, painter.text_size(options.format(end), kSmallFont).x + 8, 40.0});
    }
  }
  const Rect rect = ui.allocate({std::max(field_width(ui, options.width, 120 + caption), caption + 40), 24});
  // Leaves out the caption, so that a click there starts typing and does not move the knob.
  Response response = ui.interact(name, rect.shrunk({0, 0, caption, 0}), Sense::ClickAndDrag);
  const Rect track = response.rect.shrunk(Margin::symmetric(kKnobRadius, 10));
  bool typing = false;
  const Rect caption_place = rect.shrunk({rect.width() - caption, 0, 0, 0});
  if (options.format && type_over_caption(ui, name, caption_place, value, options, typing)) {
    response.changed = response.committed = true;
  }

  const auto& pointer = ui.input().pointer;
  const auto dragged =
      response.held && pointer ? std::optional(slider_value_at(pointer->x, track, options)) : std::nullopt;
  // Runs before the painting, so that the knob and the text show this frame's value.
  follow_drag(response, pending_number(ui, response.id), dragged, value);

  paint_slider(ui, response, track, slider_fraction(value, options));
  const std::string text = options.format ? options.format(value) : number_text(value);
  if (options.format && !typing) {
    painter.text(rect.at(kRightCentre), kRightCentre, text, kSmallFont, ui.palette().text_secondary);
  }
  return response.describe(WidgetKind::Slider, name, {}, text);
}

Response drag_value(Ui& ui, std::string_view name, double& value, const DragValueOptions& options) {
  // The pending state is needed before the widget is allocated, because it decides whether the
  // widget takes drags; hence an id apart from the response's.
  const Id id = ui.unique_id(Id(name).with("number"));
  PendingNumber& pending = pending_number(ui, id);
  const auto shown = [&](double number) {
    return std::string(options.prefix).append(fixed_text(number, options.decimals)).append(options.suffix);
  };
  const double natural = std::max(ui.painter().text_size(shown(pending.value.value_or(value)), kBodyFont).x + 16, 64.0);
  const double width = options.width == 0 ? natural : field_width(ui, options.width, natural);
  Response response = ui.allocate(name, {width, options.height}, pending.typed ? Sense::Hover : Sense::ClickAndDrag);
  if (pending.typed) {
    return type_number(ui, response, pending, value, options).describe(WidgetKind::DragValue, name, {}, shown(value));
  }

  ContextState& state = ui.ctx().state();
  if (response.enabled && state.popups.empty() && !state.modal_is_open()) state.focus.order.push_back(response.id);
  // A click, the caller's wish or arriving focus starts the typing. This frame still paints the
  // number; the text field takes over in the next.
  if (response.clicked || options.focus || (state.focus.arrived && state.focus.widget == response.id)) {
    pending.typed = pending.untouched = fixed_text(value, options.decimals);
    response.clicked = false;
    ++state.surprises;
  }

  std::optional<double> dragged;
  if (response.drag_started) pending.start = value;
  if (const auto& pointer = ui.input().pointer; response.dragged && pointer) {
    // Measured from where the button went down: 30 points to the right at a speed of 0.5 add 15 to
    // `start`. After overshooting an end, the pointer has to come back as far before the number
    // moves again.
    const double moved = (pointer->x - ui.input().button().press_position.x) * options.speed;
    dragged = std::clamp(rounded_to_decimals(pending.start + moved, options.decimals), options.min, options.max);
  }
  follow_drag(response, pending, dragged, value);

  if (response.hovered || response.held) ui.ctx().set_cursor(Cursor::ResizeHorizontal);
  const std::string text = shown(value);
  const ControlState look_of(response);
  Look look(FaceKind::DragValue);
  look.with(look_of.hover).with(look_of.held).with(look_of.focused).with(width).with(text);
  paint_face(ui, response.rect, std::move(look), look_of.settled(), [&](const Painter& painter, const Rect& rect) {
    paint_field_face(painter, rect, look_of);
    painter.text(rect.centre(), kCentre, text, kBodyFont, painter.palette().text, {width - 4});
  });
  return response.describe(WidgetKind::DragValue, name, {}, text);
}

Response drag_value(Ui& ui, std::string_view name, int& value, const DragValueOptions& options) {
  double number = value;
  const Response response = drag_value(ui, name, number, options);
  // The detour through a double loses nothing, and a result beyond the range of int ends at its
  // limit.
  value = saturating_cast<int>(std::round(number));
  return response;
}

}  // namespace qm::ui::kit
