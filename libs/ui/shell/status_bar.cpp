/*
 * Draws the bar at the bottom in each frame and handles what is typed into its Measurements box.
 * An outdated message is dropped first, then the box is laid out from the right edge, its caption
 * beside it, and the message in what remains. Enter travels back as a bool through the drawing
 * functions, and the text is parsed once the panel is done. The box's place is kept in the app's
 * state for measurements_rect.
 */
#include "ui/shell/status_bar.h"

#include <algorithm>

#include "ui/app/gui_app.h"
#include "ui/kit/kit.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/shell/exchange.h"

namespace qm::ui {
namespace {

constexpr double kBarHeight = 28;
constexpr double kBoxWidth = 170;
constexpr double kLabelWidth = 110;
constexpr double kGap = 8;
constexpr double kMinMessageWidth = 40;
constexpr double kTextSize = 12.5;
constexpr double kMessageLifeMs = 8000;

struct MeasurementsBox {
  std::optional<kit::Rect> rect;
};

void expire_message(GuiApp& app, kit::Context& context) {
  if (!app.status) return;
  // A message set at 1000 has 5000 ms left at frame time 4000, so a repaint is asked for in 5.001
  // s. The extra millisecond matters: with exactly 0 left the message still stays, and the next
  // frame must fall after that.
  const double left_ms = app.status->set_at + kMessageLifeMs - app.frame_ms;
  if (left_ms < 0) {
    app.status.reset();
  } else {
    context.request_repaint((left_ms + 1) / 1000);
  }
}

void draw_message(const GuiApp& app, kit::Ui& ui) {
  const kit::Text text = kit::Text(app.status ? app.status->text : app.tool_snapshot.status).sized(kTextSize);
  kit::truncated_label(ui, app.status && app.status->error ? text.error() : text.secondary());
}

/// Returns whether Enter was pressed in it. While nobody types, it shows what the tool measures.
bool draw_box(GuiApp& app, kit::Ui& ui, const kit::Rect& rect) {
  const kit::Response box =
      kit::text_field(ui, "hxd_measurements", app.vcb_text, {.width = rect.width(), .height = rect.height()});
  // The measured value is painted over the empty field and never put into `vcb_text`, so Enter
  // can't submit it as typed text.
  if (app.vcb_text.empty() && !box.focused) {
    const kit::Rect inside = rect.shrunk(kit::Margin::symmetric(kit::kControlPadding, 0));
    ui.painter().text(inside.at(kit::kLeftCentre), kit::kLeftCentre, app.tool_snapshot.vcb_value, kit::kBodyFont,
                      ui.palette().text, {inside.width()});
  }
  app.state<MeasurementsBox>().rect = box.rect;
  return box.entered;
}

/// Returns whether the typed text was submitted.
bool draw_items(GuiApp& app, kit::Ui& bar) {
  const kit::Rect room = bar.available();
  const kit::Rect box{{room.max.x - kBoxWidth, room.min.y}, room.max};

  const std::string& own_label = app.tool_snapshot.vcb_label;
  const std::string_view label = own_label.empty() ? tr("status.measurements") : own_label;
  const kit::Rect caption = bar.painter().text({box.min.x - kGap, box.centre().y}, kit::kRightCentre, label,
                                               {kTextSize}, bar.palette().text_secondary, {2 * kLabelWidth});

  // With room from 0 to 1000 the box starts at 830 and the caption ends at 822. A caption up to
  // 110 wide lets the message end at 696, and one of 130 moves that to 676. Short captions thus
  // don't shift the message.
  const double message_end = std::min(caption.min.x, box.min.x - kGap - kLabelWidth) - 2 * kGap;
  // In a narrow window the minimum keeps the width from going negative.
  const kit::Rect message{room.min, {std::max(message_end, room.min.x + kMinMessageWidth), room.max.y}};
  bar.place(message, kit::Flow::Row, [&](kit::Ui& ui) { draw_message(app, ui); });

  bool entered = false;
  bar.place(box, kit::Flow::Column, [&](kit::Ui& ui) { entered = draw_box(app, ui, box); });
  return entered;
}

}  // namespace

void status_bar(GuiApp& app, kit::Ui& ui) {
  end_placing_hint(app);
  expire_message(app, ui.ctx());
  bool entered = false;
  kit::panel(ui, "hxd_status", kit::Side::Bottom, {.size = kBarHeight, .margin = kit::Margin::symmetric(kGap, 3)},
             [&](kit::Ui& bar) { entered = draw_items(app, bar); });
  // The exchange empties the field before the text is parsed.
  if (entered) parse_typed_value(app, std::exchange(app.vcb_text, {}));
}

std::optional<kit::Rect> measurements_rect(const GuiApp& app) {
  // The state keeps the last drawn place even when the bar is hidden, hence the check.
  return app.ui_state.show_status_bar ? app.state<MeasurementsBox>().rect : std::nullopt;
}

}  // namespace qm::ui
