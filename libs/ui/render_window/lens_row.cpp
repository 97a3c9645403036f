/*
 * Draws the row with the f-stop list, the focus controls and a caption on the lens. The model is
 * only read here: a choice is left as JSON in the window's pending_lens for other code to carry
 * out. While the slider is dragged, its value lives in focus_override, which shown_focus prefers
 * to the model's distance, so the row follows the drag before anything is committed.
 */
#include "ui/render_window/lens_row.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "engine/tools/feedback.h"
#include "geom/vec.h"
#include "render/camera/lens.h"
#include "ui/app/gui_app.h"
#include "ui/kit/buttons.h"
#include "ui/kit/fields.h"
#include "ui/kit/labels.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

constexpr double kMinLensFStop = 0.5, kMaxLensFStop = 256;
constexpr double kFocusWithoutDistance = 100;
constexpr double kShortestFocus = 1e-12;
constexpr double kWidestCaptionedFov = 179;
constexpr double kFovOfInvalidCamera = 35;

bool lens_on(const Lens& lens) { return lens.f_stop.has_value(); }

/// In the shortest digits of the f-stop as the model keeps it.
std::string f_stop_text(float f_stop) { return fmt::format("f/{}", f_stop); }

// An f-stop that is not finite or lies outside 0.5 to 256 reads as off, just like a missing one.
std::string shown_f_stop(const Lens& lens) {
  if (lens_on(lens) && std::isfinite(*lens.f_stop) && *lens.f_stop >= kMinLensFStop && *lens.f_stop <= kMaxLensFStop) {
    return f_stop_text(*lens.f_stop);
  }
  return std::string(tr("render.lens_off"));
}

void f_stop_list(kit::Ui& list, const Lens& lens, RenderWindow& window) {
  if (kit::selectable(list, tr("render.lens_off"), !lens_on(lens)).tooltip(tr("render.lens_off_hint")).clicked) {
    window.pending_lens = Json{{"f_stop", "off"}};
  }
  for (const double f_stop : kRenderFStops) {
    // The model keeps a float, so the listed double is narrowed before the comparison. As a
    // double, 2.8 differs from the float nearest to it, and its entry would never be marked.
    const bool chosen = lens_on(lens) && *lens.f_stop == static_cast<float>(f_stop);
    if (kit::selectable(list, f_stop_text(static_cast<float>(f_stop)), chosen)
            .tooltip(tr("render.f_stop_hint"))
            .clicked) {
      window.pending_lens = Json{{"f_stop", f_stop}};
    }
  }
}

void focus_controls(kit::Ui& row, const GuiApp& app, RenderWindow& window) {
  const Model& model = app.session.model;
  const Lens& lens = model.rendering.environment.lens;
  kit::label(row, tr("render.focus"));
  double focus = shown_focus(model.camera, lens, window.focus_override);
  const kit::Response slider =
      kit::slider(row, "hxd_render_focus", focus, {.min = kMinFocus, .max = kMaxFocus, .logarithmic = true});
  if (slider.committed) {
    window.focus_override.reset();
    window.pending_lens = Json{{"focus_distance", focus}};
  } else if (slider.held) {
    // Kept in the window alone, so that a whole drag asks for one change of the model and not one
    // in each frame.
    window.focus_override = focus;
  }
  kit::label(row, format_model_length(app.session, focus));
  if (kit::button(row, tr("render.focus_target")).tooltip(tr("render.focus_target_hint")).clicked) {
    // An override left behind would hide the new distance, because shown_focus looks at it first.
    window.focus_override.reset();
    window.pending_lens = Json{{"focus_distance", "target"}};
  }
}

}  // namespace

// The dragged distance comes first, then the lens's own, then the distance from the camera's eye
// to its target. A lens distance of -3 is passed over for that last one.
double shown_focus(const Camera& camera, const Lens& lens, std::optional<double> dragged) {
  // A distance that no lens can hold counts as none, as it does for the render.
  const auto held = [](std::optional<double> d) { return d && std::isfinite(*d) && *d > 0 ? d : std::nullopt; };
  double focus = 0;
  if (const std::optional<double> chosen = held(dragged).or_else([&] { return held(lens.focus_distance); })) {
    focus = *chosen;
  } else {
    const Camera usable = camera_is_valid(camera) ? camera : Camera{};
    focus = distance(usable.eye, usable.target);
    // An eye on its target gives 0, which becomes 100. This has to precede the clamp, which would
    // let a NaN through.
    if (!std::isfinite(focus) || focus < kShortestFocus) focus = kFocusWithoutDistance;
  }
  return std::clamp(focus, kMinFocus, kMaxFocus);
}

std::optional<std::string> lens_caption(const Camera& camera, const Lens& lens) {
  if (lens_on(lens) && camera.projection == Projection::Parallel) return std::string(tr("render.parallel_no_dof"));
  const double fov = camera_is_valid(camera) ? camera.fov_deg : kFovOfInvalidCamera;
  // The focal length shrinks towards zero as the angle nears 180 degrees, so from 179 on there is
  // no caption.
  if (!std::isfinite(fov) || fov >= kWidestCaptionedFov) return std::nullopt;
  return tr_args("render.focal_length", {{"mm", fmt::format("{:.0f}", focal_length_mm(fov))}});
}

void render_lens_row(kit::Ui& ui, const GuiApp& app, RenderWindow& window) {
  const Model& model = app.session.model;
  const Lens& lens = model.rendering.environment.lens;
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, tr("render.depth_of_field"));
    kit::combo(row, "hxd_render_fstop", shown_f_stop(lens), [&](kit::Ui& list) { f_stop_list(list, lens, window); });
    // Without an f-stop, or in a parallel projection, the focus has no effect, so its controls are
    // disabled.
    row.enabled_if(lens_on(lens) && model.camera.projection != Projection::Parallel,
                   [&](kit::Ui& focus) { focus_controls(focus, app, window); });
    if (const auto caption = lens_caption(model.camera, lens)) kit::label(row, kit::Text(*caption).secondary());
  });
}

}  // namespace qm::ui
