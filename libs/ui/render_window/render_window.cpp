/*
 * Draws the Render window and answers the commands that drive the same renders. In each frame
 * `render_window_show` polls the job first, then draws the options, buttons and picture from the
 * state in `RenderWindow`. Presses are gathered while drawing and done afterwards by `carry_out`,
 * because they run commands and replace the job that the drawing reads. The commands change the
 * same options and call the same functions, so a render started either way looks alike to the
 * window. Stopping only asks: the end shows once a later poll has taken it.
 */
#include "ui/render_window/render_window.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/params.h"
#include "engine/results.h"
#include "image/encode.h"
#include "trace/settings.h"
#include "ui/app/after_drawing.h"
#include "ui/app/documents.h"
#include "ui/app/file_dialogs.h"
#include "ui/app/picture_state.h"
#include "ui/app/ui_commands.h"
#include "ui/kit/buttons.h"
#include "ui/kit/context.h"
#include "ui/kit/fields.h"
#include "ui/kit/labels.h"
#include "ui/kit/scroll_area.h"
#include "ui/kit/windows.h"
#include "ui/render_window/lens_row.h"
#include "ui/render_window/render_jobs.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

// The picture is not shrunk below a twentieth or enlarged beyond four times; where the lower bound
// makes it larger than its area, the scroll area takes over.
constexpr double kMinImageScale = 0.05, kMaxImageScale = 4;
constexpr double kRepaintWhileRunningSeconds = 0.1;
// An unknown quality word is quoted in the error up to this length, so that a long argument does
// not flood it.
constexpr std::size_t kQuotedQualityChars = 16;
// A save that fails with this very text was given up by the user, and `carry_out` reports nothing.
constexpr std::string_view kCancelled = "cancelled";
/// Between the parts of the status line.
constexpr std::string_view kPartGap = " · ";

/// What was pressed in the window, done once it is drawn.
struct RenderActions {
  // Set while the window is drawn and copied into the deferred call, since this object is gone
  // when that runs.
  bool start = false;
  bool stop = false;
  bool save = false;
};

std::string size_text(ImagePixels size) { return fmt::format("{} × {}", size.width, size.height); }

// Choice 0 is the viewport, so the table is read one lower: choice 1 gives "640 × 360".
std::string size_choice_label(std::size_t preset) {
  return preset == 0 ? std::string(tr("render.viewport")) : size_text(kRenderSizePresets[preset - 1]);
}

std::string quality_tooltip(const RenderQuality& quality) {
  return tr_args("render.quality_hint", {{"samples", quality.samples}, {"bounces", quality.max_bounces}});
}

void options_row(kit::Ui& ui, const GuiApp& app, RenderWindow& window) {
  ui.wrapping_row([&](kit::Ui& row) {
    kit::label(row, tr("render.quality"));
    kit::combo(row, "hxd_render_quality", tr(kRenderQualities.at(window.quality).key), [&](kit::Ui& list) {
      for (std::size_t i = 0; i < kRenderQualities.size(); ++i) {
        const RenderQuality& quality = kRenderQualities[i];
        if (kit::selectable(list, tr(quality.key), window.quality == i).tooltip(quality_tooltip(quality)).clicked) {
          window.quality = i;
        }
      }
    });
    kit::label(row, tr("render.size"));
    // A custom size comes from `render_start`; it is shown in place of the preset, and the list
    // then marks none as chosen.
    const std::string shown =
        window.custom_size ? size_text(*window.custom_size) : size_choice_label(window.size_preset);
    kit::combo(row, "hxd_render_size", shown, [&](kit::Ui& list) {
      for (std::size_t i = 0; i < kRenderSizeChoices; ++i) {
        if (kit::selectable(list, size_choice_label(i), window.size_preset == i && !window.custom_size).clicked) {
          window.size_preset = i;
          // Without this the custom size would go on winning over the new preset in
          // `render_image_size`.
          window.custom_size.reset();
        }
      }
    });
    kit::checkbox(row, tr("render.denoise"), window.denoise).tooltip(tr("render.denoise_hint"));
    kit::checkbox(row, tr("render.live"), window.live).tooltip(tr("render.live_hint"));
    // The box is hidden without a usable device, but `use_gpu` keeps its value; `spawn_render_job`
    // checks the device again.
    if (gpu_device_usable(app)) {
      kit::checkbox(row, tr("render.use_gpu"), window.use_gpu).tooltip(tr("render.use_gpu_hint"));
    }
  });
}

// `finished` is that of the last poll, so a job that was just asked to stop still counts as
// running.
bool job_running(const RenderWindow& window) { return window.job && !window.finished; }

void buttons_row(kit::Ui& ui, const RenderWindow& window, RenderActions& actions) {
  ui.wrapping_row([&](kit::Ui& row) {
    if (job_running(window)) {
      actions.stop |= kit::button(row, tr("render.stop")).clicked;
    } else {
      actions.start |= kit::button(row, tr("render.render"), {.style = kit::ButtonStyle::Primary}).clicked;
    }
    // Depends on a picture, not on the job: a preview of a running render, or the last picture of
    // an earlier one, can be saved.
    actions.save |= kit::button(row, tr("render.save_png"), {.enabled = window.last_image.has_value()}).clicked;
    kit::label(row, kit::Text(render_status_line(window)).secondary());
  });
}

void image_area(kit::Ui& ui, const RenderWindow& window) {
  // Measured before the scroll area is entered, so that the picture is fitted to the room the
  // window gives it.
  const Vec2 room = ui.available().size();
  kit::scroll_area(ui, "hxd_render_image", {.horizontal = true}, [&](kit::Ui& area) {
    if (window.texture && window.last_image) {
      const ImagePixels pixels{window.last_image->width, window.last_image->height};
      const double scale = render_image_scale(room, pixels);
      kit::image(area, window.texture, {pixels.width * scale, pixels.height * scale});
    } else {
      kit::label(area, kit::Text(tr("render.no_image")).secondary());
    }
  });
}

void window_body(kit::Ui& ui, const GuiApp& app, RenderWindow& window, RenderActions& actions) {
  options_row(ui, app, window);
  render_lens_row(ui, app, window);
  buttons_row(ui, window, actions);
  if (window.error) kit::label(ui, kit::Text(*window.error).error());
  kit::separator(ui);
  image_area(ui, window);
}

// Runs after drawing. The order matters: the lens command changes the camera before a start copies
// the model, so a render begun in the same frame has the new lens.
void carry_out(GuiApp& app, const RenderActions& actions, std::optional<Json> lens) {
  RenderWindow& window = app.state<RenderWindow>();
  if (lens) {
    if (const Outcome changed = run_command(app, "camera_lens", *lens); !changed) window.error = changed.error();
  }
  if (actions.stop && window.job) window.job->stop();
  if (actions.start) {
    if (const auto started = spawn_render_job(app); !started) window.error = started.error();
  }
  if (actions.save) {
    if (const auto saved = render_save_png(app, std::nullopt); !saved && saved.error() != kCancelled) {
      // A failed save goes to the status bar, not to `window.error`, which belongs to the render
      // and the lens.
      set_status(app, tr_args("render.save_failed", {{"error", saved.error()}}));
    }
  }
}

// The job is kept, not dropped: polling goes on while the window is closed and takes the job's
// end.
void close_window(RenderWindow& window) {
  window.open = false;
  if (window.job) window.job->stop();
}

// None when the key is missing or the value is negative or no integer. Otherwise the side is
// brought into range: 5 becomes 16 and 10000 becomes 4096. Clamping in 64 bits comes before the
// narrowing, so that a huge number does not wrap to a small one.
std::optional<std::uint32_t> side_param(const Json& params, std::string_view key) {
  const Json* value = find_param(params, key);
  if (!value || !value->is_number_integer() || *value < 0) return std::nullopt;
  const std::uint64_t side = value->get<std::uint64_t>();
  return static_cast<std::uint32_t>(std::clamp<std::uint64_t>(side, kMinRenderSide, kMaxRenderSide));
}

/// Takes the options of `render_start` that are there with the right type; an unknown quality changes nothing.
Result<void> apply_start_options(RenderWindow& window, const Json& params) {
  // The quality is parsed before any option is set, so a bad word leaves the window as it was.
  const auto quality_word = param_text(params, "quality");
  std::optional<TraceQuality> quality;
  if (quality_word) {
    quality = parse_trace_quality(*quality_word);
    if (!quality) {
      return fail(
          fmt::format("unknown quality `{}` (draft, good, best)", first_chars(*quality_word, kQuotedQualityChars)));
    }
  }
  // The enum's value is used as an index, so `TraceQuality` has to keep the order of
  // `kRenderQualities`.
  if (quality) window.quality = static_cast<std::size_t>(*quality);
  if (const auto denoise = param_flag(params, "denoise")) window.denoise = *denoise;
  if (const auto live = param_flag(params, "live")) window.live = *live;
  if (const auto gpu = param_flag(params, "gpu")) window.use_gpu = *gpu;
  const auto width = side_param(params, "width"), height = side_param(params, "height");
  // One side alone is ignored and the size stays as it was.
  if (width && height) {
    const ImagePixels size{*width, *height};
    const auto preset = std::ranges::find(kRenderSizePresets, size);
    if (preset != kRenderSizePresets.end()) {
      // A size from the table is stored as its choice: 1920 × 1080 is entry 2, so choice 3, and
      // the combo marks it.
      window.size_preset = static_cast<std::size_t>(preset - kRenderSizePresets.begin()) + 1;
      window.custom_size.reset();
    } else {
      window.custom_size = size;
    }
  }
  return {};
}

Outcome render_window_command(GuiApp& app, const Json& params) {
  RenderWindow& window = app.state<RenderWindow>();
  // Without the argument the command opens the window. Closing it stops the job, as the window's
  // own close button does.
  const bool open = param_flag(params, "open").value_or(true);
  if (!open && window.job) window.job->stop();
  window.open = open;
  return render_status_value(app);
}

Outcome render_start_command(GuiApp& app, const Json& params) {
  RenderWindow& window = app.state<RenderWindow>();
  // Returns on a bad quality, before the window opens or the running job is replaced.
  QM_TRY(apply_start_options(window, params));
  window.open = true;
  return spawn_render_job(app);
}

Outcome render_stop_command(GuiApp& app, const Json&) {
  if (RenderWindow& window = app.state<RenderWindow>(); window.job) window.job->stop();
  // The answer can still say "running", because the job's end is taken by a later poll.
  return render_status_value(app);
}

Outcome render_status_command(GuiApp& app, const Json&) { return render_status_value(app); }

Outcome render_save_command(GuiApp& app, const Json& params) {
  const auto path = param_text(params, "path");
  // A command has to name its file; the dialog is left to the Save button, which passes no path.
  if (!path) return fail("`path` is required");
  return render_save_png(app, *path);
}

void open_render_window(GuiApp& app) { app.state<RenderWindow>().open = true; }

std::string suggested_png_name(const GuiApp& app) { return fmt::format("{} render.png", saved_document_stem(app)); }

}  // namespace

// The smaller ratio makes the whole picture fit: 1920 × 1080 in 760 × 500 gives 0.396 across and
// 0.463 down, so 0.396. Zero divided by zero is NaN; then the other ratio decides, or 1 when both
// are NaN, as `std::clamp` would pass a NaN through.
double render_image_scale(Vec2 area, ImagePixels image) {
  const double across = area.x / image.width, down = area.y / image.height;
  double scale = std::isnan(across) ? down : std::isnan(down) ? across : std::min(across, down);
  if (std::isnan(scale)) scale = 1;
  return std::clamp(scale, kMinImageScale, kMaxImageScale);
}

std::string render_status_line(const RenderWindow& window) {
  // The target is zero until the first job starts, so this is the line of an unused window.
  if (window.target == 0) return std::string(tr("render.press_render"));
  std::string line = tr_args(
      "render.progress",
      {{"samples", window.samples}, {"target", window.target}, {"seconds", fmt::format("{:.1f}", window.seconds)}});
  const auto add = [&](std::string_view part) { line.append(kPartGap).append(part); };
  if (window.job && window.finished) {
    // Ending short of the target reads as stopped, which covers a failed render too.
    add(tr(window.samples < window.target ? "render.stopped" : "render.done"));
  } else if (window.job && window.samples > 0) {
    // The time so far for each sample, times the samples to go: 32 of 128 in 8 seconds leave 96 ×
    // 8 / 32 = 24 seconds. The count is capped at the target because the unsigned difference would
    // wrap, and the branch needs at least one sample to divide by.
    const double left = (window.target - std::min(window.samples, window.target)) * window.seconds / window.samples;
    add(tr_args("render.left", {{"seconds", fmt::format("{:.0f}", left)}}));
  }
  if (window.device == "gpu") add(tr("render.on_gpu"));
  return line;
}

// The options are those set now, which may differ from the running job's. "done" is also true
// after a stop or a failure, and "size" is that of the last picture, null before the first.
Json render_status_value(const GuiApp& app) {
  const RenderWindow& window = app.state<RenderWindow>();
  return {{"open", window.open},
          {"running", job_running(window)},
          {"samples", window.samples},
          {"target", window.target},
          {"seconds", number_to_json(window.seconds)},
          {"done", window.finished},
          {"error", window.error ? Json(*window.error) : Json()},
          {"quality", kRenderQualities.at(window.quality).name},
          {"denoise", window.denoise},
          {"live", window.live},
          {"gpuAvailable", gpu_device_usable(app)},
          {"useGpu", window.use_gpu},
          {"device", window.device},
          {"size", window.last_image ? Json{window.last_image->width, window.last_image->height} : Json()}};
}

Result<Bytes> render_png_bytes(const RenderWindow& window) {
  if (!window.last_image) return fail("nothing rendered yet");
  return map_error(encode_image_png(*window.last_image), [](const PixelsError& error) { return error.message(); });
}

Result<Json> render_save_png(GuiApp& app, std::optional<std::string> path) {
  // Encoded before the dialog opens: with nothing rendered the user is not asked for a name, and
  // the file holds the picture as it was at the press, even if the render goes on meanwhile.
  const Bytes png = QM_TRY(render_png_bytes(app.state<RenderWindow>()));
  if (!path) path = QM_TRY(choose_file_to_save(app, FileDialogKind::ExportImage, suggested_png_name(app)));
  QM_TRY(write_model_to_path(app, *path, png));
  set_status_quiet(app, tr_args("status.saved", {{"name", path_display_name(*path)}}));
  return Json{{"path", *path}, {"bytes", png.size()}};
}

void render_window_show(GuiApp& app, kit::Context& context) {
  // Comes first, closed window or not, so that the frame draws the newest numbers and a closed
  // window's job still reaches its end.
  render_window_poll(app, context);
  RenderWindow& window = app.state<RenderWindow>();
  if (window.open) {
    RenderActions actions;
    bool open = true;
    kit::window(context, "hxd_render_window", tr("render.title"), open, {.width = 760, .height = 560},
                [&](kit::Ui& ui) { window_body(ui, app, window, actions); });
    if (!open) close_window(window);
    // Taken out of the window, so that one lens choice runs one command and not another in the
    // next frame.
    std::optional<Json> lens = std::exchange(window.pending_lens, std::nullopt);
    if (lens || actions.start || actions.stop || actions.save) {
      // Captured by value, since `actions` and `lens` are locals of this frame. The application is
      // passed in again when the call runs.
      after_drawing(app, [actions, lens = std::move(lens)](GuiApp& app) { carry_out(app, actions, lens); });
    }
  }
  // Keeps the seconds and the time left moving between pictures, and goes on when the window is
  // closed until the job has ended.
  if (job_running(window)) context.request_repaint(kRepaintWhileRunningSeconds);
}

UiActions render_window_actions() {
  // This entry has a `chosen` handler too, which opens the window without arguments; the others
  // have just a command to run.
  return {{.id = "render_window", .run = render_window_command, .chosen = open_render_window},
          {.id = "render_start", .run = render_start_command},
          {.id = "render_stop", .run = render_stop_command},
          {.id = "render_status", .run = render_status_command},
          {.id = "render_save", .run = render_save_command}};
}

}  // namespace qm::ui
