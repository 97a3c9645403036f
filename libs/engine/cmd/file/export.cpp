// Writing the model in other forms: exchange formats, pictures, section slices and animations.

#include <algorithm>

#include "base/path_text.h"
#include "engine/command.h"
#include "engine/files/animation_frames.h"
#include "engine/files/exports.h"
#include "engine/files/paths.h"
#include "engine/results.h"
#include "engine/session.h"
#include "image/encode.h"
#include "io/formats.h"
#include "render/render_image.h"

namespace qm {
namespace {

// Pictures and animation frames share this default size.
constexpr std::uint32_t kDefaultWidth = 1600;
constexpr std::uint32_t kDefaultHeight = 1000;

/// The argument `path`, once it is known that the session can write to it.
EngineResult<std::string> export_path(const Session& session, const Args& args) {
  // Both checks come before an export reads its other arguments or renders, so a session that
  // cannot write files is told at once.
  std::string path = QM_TRY(required_path(args));
  QM_TRY(require_file_output(session));
  return path;
}

CommandResult export_model(Session& session, const Args& args) {
  const std::string path = QM_TRY(export_path(session, args));
  // Two cases are refused with one message: an extension that belongs to no known format, and a
  // format that can be read but not written. The extension is compared in lower case, so
  // "house.OBJ" is accepted.
  if (const FileFormat* format = format_from_extension(lower_extension(path)); !format || !format->can_export) {
    return args.invalid("{}: not a 3D model format that can be exported", path_excerpt(path_display_name(path)));
  }
  ExportOptions options = QM_TRY(read_export_options(args));
  // The writer reports errors of its own type, and `map_error` turns them into command errors. It
  // is given the session's file output because it writes the files itself and returns a list of
  // them, as one export can make several.
  const auto files = QM_TRY(
      map_error(write_exported_model(session.model, path, std::move(options), session.file_output), failed_error));
  return Json{{"files", files}};
}

Result<Bytes, PixelsError> view_png(const Model& model, std::uint32_t width, std::uint32_t height) {
  // The view is the one from the model's own camera. Rendering and encoding fail with the same
  // error type, so the caller has one check for both.
  return encode_image_png(QM_TRY(render_view_limited(model, model.camera, width, height)));
}

CommandResult export_image(Session& session, const Args& args) {
  const std::string path = QM_TRY(export_path(session, args));
  // The file type is fixed, and a wrong extension is refused before the picture is rendered.
  if (lower_extension(path) != "png") return args.invalid("2D graphics are exported as .png");
  const std::uint32_t width = QM_TRY(args.pixels_or("width", kDefaultWidth));
  const std::uint32_t height = QM_TRY(args.pixels_or("height", kDefaultHeight));

  const auto png = view_png(session.model, width, height);
  // `PixelsError` is not a command error, so its message is put into one by hand.
  if (!png) return fail(failed_error(png.error().message()));
  // Writing starts only once the whole picture is encoded in memory, so a failed render writes no
  // file.
  QM_TRY(write_file_output(session, path, *png));
  return Json{{"path", path}, {"width", width}, {"height", height}, {"bytes", png->size()}};
}

Refusal has_section_plane(const Session& session) {
  // This asks for a plane of whatever state, active or not, since the command can also be given
  // the id of one.
  return session.model.sections.planes.empty() ? Refusal(kNoSectionPlane) : std::nullopt;
}

CommandResult export_section_slice(Session& session, const Args& args) {
  const std::string path = QM_TRY(export_path(session, args));
  if (lower_extension(path) != "svg") return args.invalid("section slices are exported as .svg");
  // `id` is optional: leaving it out passes an empty value and lets `section_to_export` choose the
  // plane or explain why it cannot.
  const auto section = section_to_export(session, QM_TRY(args.optional_text("id")));
  if (!section) return args.invalid("{}", section.error());
  return map_error(write_section_slice(session.model, path, *section, session.file_output), failed_error);
}

Refusal has_animation(const Session& session) {
  // Having scenes is not enough: at least one must be marked for the animation. The member pointer
  // serves as the test on each scene.
  if (std::ranges::any_of(session.model.scenes.list, &Scene::include_in_animation)) return std::nullopt;
  return "there are no scenes in the animation (View > Animation > Add Scene)";
}

EngineResult<AnimationOptions> animation_options(const Args& args) {
  // The options start from the defaults of their type, and the frame rate and frame limit fall
  // back to those. The loop flag and the size take their defaults from this function.
  AnimationOptions options;
  options.fps = QM_TRY(args.number_or("fps", options.fps));
  // The range is tested in its negated form so that NaN, for which both comparisons are false, is
  // refused too.
  if (!(options.fps >= kMinAnimationFps && options.fps <= kMaxAnimationFps)) {
    return args.invalid("`fps` must be {}…{}", kMinAnimationFps, kMaxAnimationFps);
  }
  options.max_frames = QM_TRY(args.count_or("max_frames", options.max_frames));
  // Both ends are allowed: a limit of 1 and one of `kMaxAnimationFrames` pass, 0 does not.
  if (options.max_frames < 1 || options.max_frames > kMaxAnimationFrames) {
    return args.invalid("`max_frames` must be 1…{}", kMaxAnimationFrames);
  }
  options.loop = QM_TRY(args.flag_or("loop", false));
  options.width = QM_TRY(args.pixels_or("width", kDefaultWidth));
  options.height = QM_TRY(args.pixels_or("height", kDefaultHeight));
  return options;
}

CommandResult export_animation(Session& session, const Args& args) {
  const std::string path = QM_TRY(export_path(session, args));
  if (lower_extension(path) != "png") return args.invalid("animations are exported as a .png image sequence");
  // All options are checked before the first frame is written, so a bad frame rate leaves no files
  // behind.
  const AnimationOptions options = QM_TRY(animation_options(args));

  // One path names a whole sequence: the writer returns the files it made from it, and the number
  // of frames reported is the length of that list.
  const std::vector<std::string> files =
      QM_TRY(map_error(write_animation_frames(session.model, path, options, session.file_output), failed_error));
  return Json{{"frames", files.size()}, {"files", files}, {"width", options.width}, {"height", options.height}};
}

}  // namespace

// The slice and the animation carry an `enabled` check because they need a section plane or an
// animated scene; the model and the picture can be exported without either.
CommandList export_commands() {
  return {
      {.id = "export_model",
       .label = "Export 3D Model",
       .menu = {"File", "Export", "3D Model"},
       .doc =
           R"({"path": "house.dae" (.dae, .obj, .stl, .glb, .3ds, .dxf, .kmz, .qmo), "unit"?: "mm"|"cm"|"m"|"in"|"ft" (OBJ/STL/3DS/DXF), )"
           R"("ascii"?: bool (STL)} → {"files"})",
       .run = export_model,
       .writes_files = true},
      {.id = "export_image",
       .label = "Export 2D Graphic",
       .menu = {"File", "Export", "2D Graphic"},
       .doc = R"({"path": "view.png", "width"?: 1600, "height"?: 1000} — the current view with the model's style → )"
              R"({"path", "width", "height", "bytes"})",
       .run = export_image},
      {.id = "export_section_slice",
       .label = "Export Section Slice",
       .menu = {"File", "Export", "Section Slice"},
       .doc = R"({"path": "plan.svg", "id"?: "s1"} — the cut of a section plane (default: the active one) as SVG → )"
              R"({"path", "section", "bytes"})",
       .enabled = has_section_plane,
       .run = export_section_slice},
      {.id = "export_animation",
       .label = "Export Animation",
       .menu = {"File", "Export", "Animation"},
       .doc = R"({"path": "walk.png", "fps"?: 24, "loop"?: false, "max_frames"?: 10000, "width"?: 1600, )"
              R"("height"?: 1000} — PNG frames walk_0001.png, … → {"frames", "files", "width", "height"})",
       .enabled = has_animation,
       .run = export_animation},
  };
}

}  // namespace qm
