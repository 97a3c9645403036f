/*
 * Brings files into the open model and writes the model, pictures of it, section drawings and
 * animation frames out of it. Every import ends in `run_import`, which runs the engine's command
 * and, when asked to place by pointer, starts the placing tool as well. Exports go through a write
 * function that returns either a JSON answer or an error, and that outcome passes through
 * `reported` on its way to the caller. The placing message is shared through `PlacingHint` in the
 * application's state: `run_import` stores it and `end_placing_hint` later takes it down.
 */
#include "ui/shell/exchange.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "base/log.h"
#include "base/path_text.h"
#include "base/text.h"
#include "engine/files/exports.h"
#include "engine/tool_input.h"
#include "image/encode.h"
#include "render/render_image.h"
#include "ui/app/documents.h"
#include "ui/app/params.h"
#include "ui/viewport/picture.h"
#include "ui/viewport/scene_cache.h"
#include "ui/viewport/view.h"

namespace qm::ui {
namespace {

constexpr double kMinImageSide = 16;
constexpr double kMaxImageSide = 8192;
constexpr ImageSize kSizeWithoutViewport{1600, 1000};
constexpr std::string_view kPlacingTool = "place_component";

/// The message that asks the user to click to place an import, while it is shown.
struct PlacingHint {
  // A copy of the whole message, so that a comparison with the status bar tells whether it still
  // stands there or a newer one has taken its place.
  std::optional<StatusMessage> shown;
};

// The picture is rendered and encoded in full first, so a failed render returns before the path is
// touched.
Outcome write_image(GuiApp& app, const std::string& path, ImageSize size) {
  const Bytes png = QM_TRY(render_window_png(app, size));
  QM_TRY(write_model_to_path(app, path, png));
  return Json{{"path", path}, {"width", size.width}, {"height", size.height}, {"bytes", png.size()}};
}

Outcome write_model(const Session& session, const std::string& path, ExportOptions options) {
  const auto files = QM_TRY(write_exported_model(session.model, path, std::move(options), session.file_output));
  return Json{{"files", files}};
}

Outcome write_animation(GuiApp& app, const std::string& path, const AnimationOptions& options) {
  const Session& session = app.session;
  // Refused before the frame writer is called, so a model whose scenes all stay out of the
  // animation gets a hint about the menu and no files.
  if (!has_animated_scenes(session.model)) {
    return fail("there are no scenes in the animation (View > Animation > Add Scene)");
  }
  const auto files = QM_TRY(write_animation_frames(session.model, path, options, session.file_output));
  // The list is tested because `front()` on an empty vector is undefined.
  const std::string first = files.empty() ? "" : path_display_name(files.front());
  set_status_quiet(app, fmt::format("Exported {} animation frame(s) ({})", files.size(), first));
  return Json{{"frames", files.size()}, {"files", files}, {"width", options.width}, {"height", options.height}};
}

// Success is tested before `outcome` is moved away. A failure sets no message here but still goes
// to `reported`.
Outcome reported_export(GuiApp& app, const std::string& path, Outcome outcome) {
  if (outcome) set_status_quiet(app, "Exported " + path_display_name(path));
  return reported(app, "Export", std::move(outcome));
}

/// Starts placing what was imported, and says whether that worked.
bool start_placing(GuiApp& app) {
  // A refusal is only logged, because the import itself has already succeeded and its answer must
  // still reach the caller.
  if (const auto started = run_request(app.session, kPlacingTool); !started) {
    log_warn("quillmere_ui::files", "place the import: {}", started.error().message());
  }
  refresh_model_view(app);
  return active_tool_id(app.session) == kPlacingTool;
}

}  // namespace

ImageSize image_size(double width, double height) {
  const auto side = [](double size) {
    // Each side is clamped by itself, so the proportions may change: 10000 by 500.7 becomes 8192
    // by 500. `fmax` passes over a NaN, which so becomes 16 and never reaches the cast.
    return static_cast<std::uint32_t>(std::fmin(std::fmax(size, kMinImageSide), kMaxImageSide));
  };
  return {side(width), side(height)};
}

ImageSize view_image_size(const GuiApp& app) {
  if (!app.viewport_rect) return kSizeWithoutViewport;
  const ViewParams view = pixel_view(app);
  return image_size(view.width, view.height);
}

Result<Bytes> render_window_png(const GuiApp& app, ImageSize size, const PictureView& view) {
  const Model& model = app.session.model;
  DrawOptions options = window_draw_options(app);
  options.antialias = true;
  if (view.mode) {
    options.mode = *view.mode;
    // A caller's own mode comes without textures, whatever the window's options say.
    options.textures = false;
  }
  // Both branches are existing objects, so this binds without copying a camera.
  const Camera& camera = view.camera ? *view.camera : model.camera;
  // The lambda gives `QM_TRY` a function with `PixelsError` as its error type. Rendering and
  // encoding can both leave through it, and the error becomes text in one place below.
  const auto draw = [&]() -> Result<Bytes, PixelsError> {
    return encode_image_png(
        QM_TRY(render_view_image(model, scene_cache(app).whole_mesh(model), camera, size.width, size.height, options)));
  };
  return map_error(draw(), [](const PixelsError& error) { return error.message(); });
}

Outcome import_path(GuiApp& app, const std::string& path, ImportPlacement placement) {
  Json params{{"path", path}};
  if (placement == ImportPlacement::ByPointer) params["place"] = false;
  return run_import(app, params);
}

void on_file_dropped(GuiApp& app, const std::string& path) {
  if (is_model_path(path)) return request_action(app, {PendingAction::Kind::OpenPath, path});
  import_path(app, path, ImportPlacement::ByPointer);
}

Outcome run_import(GuiApp& app, const Json& params) {
  // A failed import returns here, so no tool is started and an earlier hint stays as it was.
  Json answer = QM_TRY(reported(app, "Import", try_engine_command(app, "import_model", params)));
  std::string message = "Imported " + path_display_name(param_text(params, "path").value_or(""));
  if (const Json* warnings = find_param(answer, "warnings"); warnings && !warnings->empty()) {
    message += " (" + count_text(warnings->size(), "warning", "warnings") + ")";
  }
  // An absent "place" is an empty optional, which is not equal to false, so only an explicit false
  // starts the tool. `start_placing` has to come second, since it acts as well as answers.
  const bool placing = param_flag(params, "place") == false && start_placing(app);
  if (placing) message += " — click to place it";
  set_status_quiet(app, std::move(message));
  // Copied after the message is set, so that the two compare equal. An import without placing
  // clears the hint of an earlier one.
  app.state<PlacingHint>().shown = placing ? app.status : std::nullopt;
  return answer;
}

void end_placing_hint(GuiApp& app) {
  std::optional<StatusMessage>& hint = app.state<PlacingHint>().shown;
  if (!hint) return;
  // Takes the message down only if it is still the hint and the placing tool is no longer active.
  // The next line then sees that the status differs and forgets the hint, as it also does when a
  // newer message has replaced it.
  if (app.status == hint && active_tool_id(app.session) != kPlacingTool) app.status.reset();
  if (app.status != hint) hint.reset();
}

Outcome export_document(GuiApp& app, const std::string& path, ImageSize size, ExportOptions options) {
  // The extension alone decides, in either letter case: a picture uses `size` and ignores
  // `options`, a model the reverse.
  const bool is_image = lower_extension(path) == "png";
  return reported_export(app, path,
                         is_image ? write_image(app, path, size) : write_model(app.session, path, std::move(options)));
}

Outcome export_section_svg(GuiApp& app, const std::string& path, const std::optional<std::string>& section) {
  const Session& session = app.session;
  const SectionId id = QM_TRY(section_to_export(session, section));
  return reported_export(app, path, write_section_slice(session.model, path, id, session.file_output));
}

bool has_animated_scenes(const Model& model) {
  return std::ranges::any_of(model.scenes.list, &Scene::include_in_animation);
}

// Goes straight to `reported`, because `write_animation` has already set a success message with
// the number of frames.
Outcome export_animation_in_window(GuiApp& app, const std::string& path, const AnimationOptions& options) {
  return reported(app, "Export", write_animation(app, path, options));
}

}  // namespace qm::ui
