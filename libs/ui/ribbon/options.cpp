/*
 * Measures and draws the option of a tool, with one case for each kind of value.
 * `tool_option_width` says how much room an option needs, and `draw_tool_option` fills a rectangle
 * that the caller has laid out, so both take their widths from the same helpers and constants. The
 * option itself is never changed here. A new value goes through `set` or `step_tool_option` to
 * `set_option_from_ribbon`, which waits until the drawing is done.
 */
#include "ui/ribbon/options.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/overloaded.h"
#include "base/text.h"
#include "ui/app/gui_app.h"
#include "ui/kit/fields.h"
#include "ui/kit/popups.h"
#include "ui/ribbon/faces.h"
#include "ui/ribbon/state.h"

namespace qm::ui {
namespace {

constexpr kit::Font kKeyCapFont{11};
constexpr double kCountWidth = 60;
constexpr double kLengthWidth = 92;
constexpr double kMaxListTextWidth = 180;
constexpr double kSegmentGap = 2;

// A translation under "tool_choice.OPTION.CHOICE" wins. Without one the choice itself is shown
// with a capital initial, so "left" becomes "Left". The rest is cut at the initial's size in
// bytes, which may be more than one.
std::string choice_label(std::string_view option, std::string_view choice) {
  if (const auto text = tr_opt(fmt::format("tool_choice.{}.{}", option, choice))) return std::string(*text);
  const std::string_view initial = first_chars(choice, 1);
  return to_upper(initial).append(choice.substr(initial.size()));
}

// Rounded up, so that a text 41.2 wide gets 42 and is not squeezed by a fraction.
double text_width(const kit::Painter& painter, std::string_view text, kit::Font font = kit::kBodyFont) {
  return std::ceil(painter.text_size(text, font).x);
}

double key_cap_width(const kit::Painter& painter, std::string_view key) {
  return text_width(painter, key, kKeyCapFont) + 8;
}

double segment_width(const kit::Painter& painter, const ToolOption& option, std::string_view choice) {
  return text_width(painter, choice_label(option.name, choice)) + 16;
}

// One gap comes before the first segment and one after each. Segments of 40 and 50 make 2 + 42 +
// 52 = 96. The drawing below insets the track by the same gap and steps by it, so the last segment
// ends 2 short of the right edge.
double track_width(const kit::Painter& painter, const ToolOption& option, const ChoiceOption& value) {
  double width = kSegmentGap;
  for (const std::string& choice : value.choices) width += segment_width(painter, option, choice) + kSegmentGap;
  return width;
}

// The current value is measured as well, since it need not be among the choices. Long texts count
// for 180 at most, so a list never asks for more than 214.
double list_width(const kit::Painter& painter, const ListOption& list) {
  double widest = text_width(painter, list.value);
  for (const std::string& choice : list.choices) widest = std::max(widest, text_width(painter, choice));
  return std::min(widest, kMaxListTextWidth) + 34;
}

/// Draws one option of whatever kind.
struct OptionView {
  void operator()(const BoolOption& flag) {
    const kit::Palette& palette = ui.palette();
    const kit::Response response = ui.interact("hxd_ropt", rect, kit::Sense::Click);
    kit::paint_flat_background(ui, response, flag.value);
    paint_check_face(ui, response, label, flag.value ? palette.link : palette.text, flag.value);
    if (const auto& key = option.modifier) {
      const Vec2 size{key_cap_width(ui.painter(), *key), 18};
      // The cap keeps 4 from the right edge. `tool_option_width` adds the same 4 to the cap's
      // width, so change both together.
      const kit::Rect cap = kit::Rect::anchored(rect.at(kit::kRightCentre) - Vec2{4, 0}, kit::kRightCentre, size);
      ui.painter().rect(cap, 4, palette.field, {1, palette.separator});
      ui.painter().text(cap.centre(), kit::kCentre, *key, kKeyCapFont, palette.text_secondary);
    }
    response.tooltip(option.modifier ? tr_args("ribbon.option_key", {{"key", *option.modifier}}) : label);
    if (response.clicked) set(!flag.value);
  }

  void operator()(const CountOption& count) {
    beside_caption([&](kit::Ui& field, Vec2 size) {
      double value = count.value;
      const kit::DragValueOptions options{.min = static_cast<double>(count.min),
                                          .max = static_cast<double>(count.max),
                                          .speed = 0.05,
                                          .width = size.x,
                                          .height = size.y,
                                          .focus = focus};
      const bool committed = kit::drag_value(field, label, value, options).committed;
      // Dragging yields fractions, so the value is rounded before it is compared. With a count of
      // 3, a commit at 3.4 sends nothing and one at 3.6 sends 4.
      if (committed && std::llround(value) != count.value) set(std::llround(value));
    });
  }

  void operator()(const LengthOption& length) {
    beside_caption([&](kit::Ui& field, Vec2 size) {
      std::string text = length.text;
      const bool entered =
          kit::text_field(field, label, text, {.width = size.x, .height = size.y, .focus = focus}).entered;
      // A blank entry is dropped and the old length stays. Other text is passed on trimmed but not
      // parsed, so judging it is left to whoever handles the command.
      if (entered && !trim(text).empty()) set(trim(text));
    });
  }

  void operator()(const ChoiceOption& value) {
    kit::Rect track = paint_caption(ui.painter(), rect, label);
    // The track is cut down to its segments, and any surplus width of the rectangle stays empty on
    // the right.
    track.max.x = track.min.x + track_width(ui.painter(), option, value);
    ui.painter().rect(track, kit::kControlRadius, ui.palette().field, {1, ui.palette().separator});
    kit::Rect segment = track.shrunk(kSegmentGap);
    for (const std::string& choice : value.choices) {
      segment.max.x = segment.min.x + segment_width(ui.painter(), option, choice);
      draw_segment(segment, choice, choice == value.value);
      segment.min.x = segment.max.x + kSegmentGap;
    }
  }

  void operator()(const ListOption& list) {
    const auto entries = [&](kit::Ui& rows) {
      for (const std::string& choice : list.choices) {
        // Picking the entry that is already current sends no command.
        if (kit::selectable(rows, choice, choice == list.value) && choice != list.value) set(choice);
      }
    };
    beside_caption([&](kit::Ui& field, Vec2 size) {
      const kit::Response box = kit::combo(field, label, list.value, entries, {.width = size.x, .height = size.y});
      // The popup is opened by the id of the box, which is known only after the combo has been
      // drawn.
      if (focus) kit::open_popup(ui.ctx(), box.id);
    });
  }

  // The label is only for show and for the widget's description. The raw choice identifies the
  // segment and is what `set` sends, so a translation cannot change the value.
  void draw_segment(const kit::Rect& segment, const std::string& choice, bool selected) {
    const kit::Palette& palette = ui.palette();
    const std::string text = choice_label(option.name, choice);
    const kit::Response response = ui.interact(choice, segment, kit::Sense::Click);
    if (selected) {
      ui.painter().rect(segment, 4, palette.accent_pressed);
    } else {
      kit::paint_flat_background(ui, response, false, 4);
    }
    ui.painter().text(segment.centre(), kit::kCentre, text, kit::kBodyFont,
                      selected ? palette.on_accent : palette.text);
    if (response.describe(kit::WidgetKind::SelectableLabel, text, selected).clicked && !selected) set(choice);
  }

  // Hands `draw` whatever the caption leaves of the rectangle. In a rectangle of exactly
  // `tool_option_width`, that is the width constant or list width that was added to the caption
  // there.
  void beside_caption(FunctionRef<void(kit::Ui&, Vec2 size)> draw) {
    const kit::Rect place = paint_caption(ui.painter(), rect, label);
    ui.place(place, kit::Flow::Column, [&](kit::Ui& field) { draw(field, place.size()); });
  }

  // Takes effect after drawing, so the rest of this pass still shows the old value.
  void set(Json value) { set_option_from_ribbon(app, option.name, std::move(value)); }

  // `draw_tool_option` fills these by position, so their order must match the braces there. The
  // references only have to last for that one visit.
  GuiApp& app;
  kit::Ui& ui;
  const ToolOption& option;
  std::string_view label;
  kit::Rect rect;
  bool focus;
};

}  // namespace

// A flag has its label on its own face and so takes no caption, but it needs room for a key cap. A
// key text 20 wide adds 28 for the cap and 4 for its margin. The other kinds add their field to
// the caption.
double tool_option_width(const kit::Painter& painter, const ToolOption& option, std::string_view label) {
  const double caption = caption_width(painter, label);
  const double key_cap = option.modifier ? key_cap_width(painter, *option.modifier) + 4 : 0;
  return match(
      option.value, [&](const BoolOption&) { return kRowLabelInset + text_width(painter, label) + 8 + key_cap; },
      [&](const CountOption&) { return caption + kCountWidth; },
      [&](const LengthOption&) { return caption + kLengthWidth; },
      [&](const ChoiceOption& value) { return caption + track_width(painter, option, value); },
      [&](const ListOption& list) { return caption + list_width(painter, list); });
}

void draw_tool_option(GuiApp& app, kit::Ui& ui, const ToolOption& option, std::string_view label, const kit::Rect& rect,
                      bool focus) {
  std::visit(OptionView{app, ui, option, label, rect, focus}, option.value);
}

bool step_tool_option(GuiApp& app, const ToolOption& option) {
  const auto* flag = std::get_if<BoolOption>(&option.value);
  const auto* choice = std::get_if<ChoiceOption>(&option.value);
  if (flag) set_option_from_ribbon(app, option.name, !flag->value);
  if (choice && !choice->choices.empty()) {
    const auto& all = choice->choices;
    const auto current = std::ranges::find(all, choice->value);
    // The distance to the end is 1 at the last choice and 0 when the value is not among them, and
    // both go to the first. Of three choices, the first has distance 3 and moves on to the second.
    set_option_from_ribbon(app, option.name, all.end() - current > 1 ? *std::next(current) : all.front());
  }
  // A choice option without choices still counts as handled, although nothing was sent.
  return flag || choice;
}

}  // namespace qm::ui
