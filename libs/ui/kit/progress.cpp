/*
 * Draws two passive indicators, a turning arc and a bar filled to a fraction. Both allocate their
 * room first, paint only if the resulting rectangle is visible, and describe themselves for the
 * frame's records either way. Neither keeps state between frames: the arc's angle comes from the
 * context's clock, the bar's fill from the caller.
 */
#include "ui/kit/progress.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <fmt/format.h>

namespace qm::ui::kit {
namespace {

/// One turn of the arc, in seconds, and the part of a circle that it covers.
constexpr double kSpinnerTurn = 1.0;
constexpr double kSpinnerArc = 0.75;
/// Frames a turning spinner asks for, about 30 a second: enough to look smooth, few enough to leave the machine be.
constexpr double kSpinnerFrameSeconds = 1.0 / 30;
// Straight pieces in the arc: 270 degrees in 24 steps is 11.25 degrees each.
constexpr int kSpinnerSteps = 24;

}  // namespace

Response spinner(Ui& ui, double size) {
  const Response response = ui.allocate("spinner", {size, size}, Sense::Hover);
  if (ui.is_visible(response.rect)) {
    const double time = ui.ctx().time();
    // The remainder keeps the angle within one turn however long the clock has run: 2.25 s gives a
    // quarter turn.
    const double start = kTau * std::fmod(time / kSpinnerTurn, 1.0);
    const double radius = size / 2 - 1.5;
    const Vec2 centre = response.rect.at(kCentre);
    // One point more than there are steps, as both ends of the arc are drawn.
    std::vector<Vec2> arc(kSpinnerSteps + 1);
    for (int i = 0; i <= kSpinnerSteps; ++i) {
      const double angle = start + kTau * kSpinnerArc * i / kSpinnerSteps;
      arc[i] = centre + Vec2{std::cos(angle), std::sin(angle)} * radius;
    }
    ui.painter().circle(centre, radius, kTransparent, {1.5, ui.palette().separator});
    ui.painter().polyline(arc, {2, ui.palette().accent});
    // Asked for only while visible, so a spinner that is scrolled away causes no frames.
    ui.ctx().request_repaint(kSpinnerFrameSeconds);
  }
  return response.describe(WidgetKind::Other, "spinner");
}

Response progress_bar(Ui& ui, double fraction, const ProgressOptions& options) {
  // NaN is caught first because `std::clamp` would hand it back unchanged.
  const double filled = std::isnan(fraction) ? 0 : std::clamp(fraction, 0.0, 1.0);
  const Font font = kSmallFont;
  const double height = options.text.empty()
                            ? options.height
                            : std::max(options.height, ui.painter().text_size(options.text, font).y + 2);
  const double width = options.width == kFill ? ui.stretch_width(120) : options.width;
  const Response response = ui.allocate("progress", {width, height}, Sense::Hover);
  const Rect& rect = response.rect;
  if (ui.is_visible(rect)) {
    const double radius = std::min(height / 2, kControlRadius);
    ui.painter().rect(rect, radius, ui.palette().inset, {1, ui.palette().border});
    if (filled > 0) {
      // A small fraction still fills two radii, or its rounded ends would not fit: 1% of 100
      // points would be 1 point wide.
      const Rect done{rect.min, {rect.min.x + std::max(rect.width() * filled, 2 * radius), rect.max.y}};
      ui.painter().rect(done, radius, ui.palette().accent);
    }
    if (!options.text.empty()) {
      ui.painter().text(rect.at(kCentre), kCentre, options.text, font, ui.palette().text, {rect.width()});
    }
  }
  // Taken from the clamped fraction, so 1.7 reads "100%".
  const std::string percent = fmt::format("{:.0f}%", filled * 100);
  return response.describe(WidgetKind::Other, options.text.empty() ? "progress" : options.text, {}, percent);
}

}  // namespace qm::ui::kit
