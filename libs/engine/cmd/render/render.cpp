// Photoreal pictures of the model, by the path tracer.

#include <atomic>
#include <cmath>

#include "base/path_text.h"
#include "base/text.h"
#include "engine/cmd/render/lens.h"
#include "engine/command.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/view/sanitize.h"
#include "model/view/scenes.h"
#include "model/view/sun.h"
#include "render/camera/lens.h"
#include "trace/photo.h"
#include "trace/render_files.h"

namespace qm {
namespace {

// Checks the arguments of a photo command, traces the model, encodes the pixels by the file
// extension and hands the bytes to the session's file output. The arguments are settled before the
// trace starts, so a bad one fails before any tracing is done. Settings build up in layers: the
// quality preset first, then single arguments over it, then the lens, which depends on the chosen
// camera. The model is only read, and the JSON reply describes the finished render.
constexpr std::uint32_t kMaxPhotoSide = 4096;
constexpr double kDefaultTimeLimit = 600;
constexpr double kMaxTimeLimit = 3600;
constexpr double kDefaultClamp = 4;
constexpr double kMaxFocusNumber = 1e9;

/// Samples, bounces and denoising of a quality.
struct Preset {
  // These initial values are what a render gets when no quality is named.
  std::uint32_t samples = 64;
  std::uint32_t max_bounces = 8;
  bool denoise = false;
};

// The values are in field order: samples, bounces, denoise. They serve only as fallbacks, so
// "draft" with `samples` 200 traces 200 samples but keeps 4 bounces and denoising.
Preset preset_of(std::optional<TraceQuality> quality) {
  if (!quality) return {};
  switch (*quality) {
    case TraceQuality::Draft: return {16, 4, true};
    case TraceQuality::Good: return {128, 8, true};
    case TraceQuality::Best: return {1024, 12, false};
  }
  return {};
}

CommandError render_photo_error(const TraceError& error) {
  return failed_error(fmt::format("render_photo: {}", fmt_trace_error(error)));
}

// Trimming serves only the test for a blank path; the text is returned exactly as given.
EngineResult<std::string> photo_path(const Args& args) {
  const auto path = QM_TRY(args.optional_text("path"));
  if (!path || trim(*path).empty()) return args.invalid("`path` (.png, .hdr or .exr) is required");
  return *path;
}

/// A whole number within `low`..`high`, or `fallback` when it is not given.
EngineResult<std::uint32_t> count_within(const Args& args, std::string_view key, std::uint64_t low, std::uint64_t high,
                                         std::uint32_t fallback) {
  const auto count = QM_TRY(args.optional_count(key));
  if (!count) return fallback;
  // The range is checked before the value is narrowed to 32 bits, so 4294967297 is refused rather
  // than wrapping round to 1. `fallback` skips this check, so callers must pass one that is
  // already in range.
  if (*count < low || *count > high) return args.invalid("`{}` must be {}…{}, got {}", key, low, high, *count);
  return static_cast<std::uint32_t>(*count);
}

CommandResult render_photo(Session& session, const Args& args) {
  const Model& model = session.model;
  const std::string path = QM_TRY(photo_path(args));
  const std::string extension = lower_extension(path);
  if (extension != "png" && extension != "hdr" && extension != "exr") {
    return args.invalid("`path` must end in .png, .hdr or .exr, got {}", value_preview(Json(path)));
  }
  // Tested before the trace, since a session without file output could not keep the picture.
  if (!session.file_output) {
    return failed("render_photo: this session cannot write files (no file output installed)");
  }

  std::optional<TraceQuality> quality;
  if (const auto word = QM_TRY(args.optional_text("quality"))) {
    quality = parse_trace_quality(*word);
    if (!quality) return args.invalid("`quality` must be draft, good or best, got {}", value_preview(Json(*word)));
  }
  const Preset preset = preset_of(quality);
  TraceSettings settings;
  settings.width = QM_TRY(count_within(args, "width", 1, kMaxPhotoSide, 1280));
  settings.height = QM_TRY(count_within(args, "height", 1, kMaxPhotoSide, 720));
  settings.samples = QM_TRY(count_within(args, "samples", 1, trace::kMaxSamples, preset.samples));
  settings.max_bounces = QM_TRY(count_within(args, "max_bounces", 0, trace::kMaxBounces, preset.max_bounces));
  settings.denoise = QM_TRY(args.flag_or("denoise", preset.denoise));
  settings.seed = QM_TRY(args.count_or("seed", 0));
  const double time_limit = QM_TRY(args.number_or("time_limit", kDefaultTimeLimit));
  // The negated form also refuses NaN, which would slip through a test for `time_limit <= 0 ||
  // time_limit > kMaxTimeLimit`.
  if (!(time_limit > 0 && time_limit <= kMaxTimeLimit)) {
    return args.invalid("`time_limit` must be more than 0 and at most 3600 seconds");
  }
  settings.time_limit = time_limit;
  const double clamp = QM_TRY(args.number_or("clamp", kDefaultClamp));
  // 0 is allowed and means no clamping; NaN fails the comparison and is refused.
  if (!(clamp >= 0)) return args.invalid("`clamp` must be ≥ 0 (0 = off)");
  settings.clamp = static_cast<float>(clamp);
  const std::optional<double> aperture = QM_TRY(args.optional_number("aperture"));
  if (aperture && !(*aperture >= 0 && *aperture <= trace::kMaxAperture)) {
    return args.invalid("`aperture` must be 0…1e6");
  }
  // A length as the lens reads it, "4.5m" as well as 177; "target" is the lens's to read.
  std::optional<double> focus_number;
  if (const Json* focus = args.find("focus_distance")) focus_number = parse_length_value(*focus, args.unit());
  if (focus_number && !(*focus_number > 0 && *focus_number <= kMaxFocusNumber)) {
    return args.invalid("`focus_distance` must be more than 0");
  }
  // A copy, so that a named scene can replace it for this picture without moving the model's own
  // camera.
  Camera camera = model.camera;
  if (const auto name = QM_TRY(args.optional_text("scene"))) {
    const auto found = find_scene(model.scenes.list, trim(*name));
    if (!found) return args.invalid("no scene named {}", value_preview(Json(*name)));
    camera = model.scenes.list[*found].camera;
  }
  // Must follow the choice of scene, because the depth of `focus_point` is measured from this
  // camera. The model's lens is only the starting point here and is not written back.
  const Lens lens = QM_TRY(parse_lens_arguments(args, camera, model.rendering.environment.lens));
  // A raw `aperture` takes precedence over the f-stop. Without one, the radius and focus come from
  // the thin lens; when there is none, as with the f-stop off, both settings keep their defaults.
  if (!aperture) {
    if (const std::optional<ThinLens> thin = thin_lens_params(camera, lens)) {
      settings.aperture = static_cast<float>(thin->aperture_radius);
      settings.focus_distance = static_cast<float>(thin->focus_distance);
    }
  } else {
    settings.aperture = static_cast<float>(*aperture);
    if (focus_number) settings.focus_distance = static_cast<float>(*focus_number);
  }

  // Nothing sets this flag and the progress callback is empty, so this command never cancels its
  // own trace; `time_limit` is the bound it passes on.
  const std::atomic<bool> never = false;
  const auto photo = trace_render_photo(model, camera, settings, never, [](const TraceProgress&) {});
  if (!photo) return fail(render_photo_error(photo.error()));
  const FinishedRender& render = photo->render;
  const Environment environment = sanitize_environment(model.rendering.environment);
  // Only the PNG branch receives the tone map and exposure. The HDR and EXR encoders get the
  // traced pixels directly, so changing the exposure does not alter those files.
  const Result<Bytes> bytes = extension == "hdr" ? encode_hdr(render.width, render.height, render.pixels)
                              : extension == "exr"
                                  ? encode_exr(render.width, render.height, render.pixels)
                                  : save_render_png(render, environment.tone_map, environment.exposure_ev);
  // Wrapping the encoder's error as a trace error gives it the same "render_photo:" prefix as a
  // failed trace. Returning here also means that nothing is written when encoding fails.
  if (!bytes) return fail(render_photo_error(trace_errors::Encoding{bytes.error()}));
  QM_TRY(write_file_output(session, path, *bytes));

  // The sun comes from the model's current shadow settings and location even when `scene` is
  // given, since a scene supplies only its camera.
  const SunPosition sun = shadow_sun_position(model.rendering.shadows, model.rendering.location);
  // Size, samples and seconds are read from the finished render rather than from the requested
  // settings, and `stopped` is passed on with them.
  return Json{{"path", path},
              {"sun", {{"elevation_deg", number_to_json(sun.altitude)}, {"azimuth_deg", number_to_json(sun.azimuth)}}},
              {"width", render.width},
              {"height", render.height},
              {"samples", render.samples},
              {"seconds", number_to_json(render.seconds)},
              {"triangles", photo->stats.triangles},
              {"emissive_triangles", photo->stats.emissive_triangles},
              {"denoised", render.denoised},
              {"stopped", render.stopped},
              {"lens", lens_to_json(lens, camera)}};
}

}  // namespace

// The help text repeats defaults and limits that the handler takes from constants, such as 600 and
// 3600 seconds, so both have to change together.
CommandList render_commands() {
  return {
      {.id = "render_photo",
       .label = "Render Photo",
       .aliases = {"render", "path_trace"},
       .doc = R"({"path": "out.png"|"out.hdr"|"out.exr", "width"?: 1280, "height"?: 720, )"
              R"("quality"?: "draft"|"good"|"best", "samples"?: 1…65536 (default 64, or the quality's), )"
              R"("max_bounces"?: 0…64 (8), "denoise"?: bool, "seed"?: n, "time_limit"?: seconds (600, at most 3600), )"
              R"("clamp"?: max indirect luminance (4; 0 = off), "scene"?: name (its camera), )"
              R"("f_stop"?: 0.5…256 | "off" (depth of field; default the model's lens, see camera_lens), )"
              R"("focus_distance"?: length along the view | "target", "focus_point"?: [x, y, z] (put in focus), )"
              R"("aperture"?: raw lens radius in inches (overrides f_stop)} — path-traces the model with its )"
              "materials, sun, sky, exposure and lens; writes the image (PNG tone mapped; .hdr/.exr linear) → "
              R"({"path", "width", "height", "samples", "seconds", "triangles", "stopped", "lens"})",
       .run = render_photo},
  };
}

}  // namespace qm
