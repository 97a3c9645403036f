/*
 * Samples a model's scene animation at a fixed rate and writes each sample as a PNG before drawing
 * the next, so one encoded frame is held at a time. The drawer works on its own copy of the model,
 * because entering a scene changes it. Meshes and draw options are rebuilt only when the scene
 * changes; between scenes just the camera moves. The first failure ends the series.
 */
#include "engine/files/animation_frames.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include <fmt/core.h>

#include "base/numeric.h"
#include "base/path_text.h"
#include "image/encode.h"
#include "model/view/scenes.h"
#include "render/camera/animation.h"
#include "render/display_meshes.h"
#include "render/render_image.h"

namespace qm {
namespace {

// Counts both ends of the timeline: 2 seconds at 24 frames per second are 48 intervals and so 49
// frames, the last at 48 / 24 = 2 seconds. A `max_frames` of 0 still gives one frame, and the
// saturating steps keep a huge duration from wrapping round to a small count.
std::uint64_t frame_count(const AnimationTimeline& timeline, double fps, std::uint64_t max_frames) {
  // A timeline that lasts a whole number of frames ends with a frame, however the product rounds.
  const auto intervals = saturating_cast<std::uint64_t>(timeline.duration() * fps + 1e-9);
  return std::clamp<std::uint64_t>(std::min(saturating_add(intervals, 1), max_frames), 1, kMaxAnimationFrames);
}

/// Draws frames of its own copy of a model, and keeps what only a change of scene can change.
class FrameDrawer {
 public:
  FrameDrawer(const Model& model, const AnimationOptions& options) : model_(model), options_(options) {}

  Result<Bytes, PixelsError> png(const CameraAtTime& moment) {
    // Checked ahead of the scene, so a size that is refused costs no meshes.
    QM_TRY(check_image_size(options_.width, options_.height));
    // `scene_` starts empty, so the first frame enters its scene whichever it is.
    if (scene_ != moment.scene) enter_scene(moment.scene);
    return encode_image_png(
        QM_TRY(render_view_image(model_, mesh_, moment.camera, options_.width, options_.height, draw_options_)));
  }

 private:
  void enter_scene(std::size_t scene) {
    scene_ = scene;
    static_cast<void>(apply_scene(model_, scene));  // One that cannot be applied is drawn as the last one was.
    mesh_ = display_meshes(model_);

    DrawOptions options = export_draw_options(model_, options_.mode);
    // Carries the texture set over from the scene before, since the options are otherwise built
    // afresh.
    options.texture_set = draw_options_.texture_set;
    draw_options_ = with_draw_resources(std::move(options), model_, mesh_);
  }

  Model model_;
  // A reference, so the options must outlive the drawer.
  const AnimationOptions& options_;
  std::optional<std::size_t> scene_;
  RenderMesh mesh_;
  DrawOptions draw_options_;
};

}  // namespace

// Four digits are a minimum: index 9999 gives "_10000", so past that point the names no longer
// sort as plain text.
std::string animation_frame_path(std::string_view path, std::uint64_t index) {
  return sibling_path(path, fmt::format("{}_{:04}.png", file_stem_or_model(path), index + 1));
}

Result<std::vector<std::string>> write_animation_frames(const Model& model, std::string_view path,
                                                        const AnimationOptions& options, const FileOutput& write) {
  // Clamping would let a NaN through, so a rate that is not finite is replaced by the default
  // before it is used as a divisor.
  const double fps =
      std::isfinite(options.fps) ? std::clamp(options.fps, kMinAnimationFps, kMaxAnimationFps) : AnimationOptions{}.fps;
  const auto timeline = animation_timeline(model.scenes, model.camera, {.min_hold = 1 / fps, .looping = options.loop});
  if (!timeline) return fail("there are no scenes in the animation (add a scene first)");

  FrameDrawer drawer(model, options);
  std::vector<std::string> files;
  for (std::uint64_t frame = 0, count = frame_count(*timeline, fps, options.max_frames); frame < count; ++frame) {
    const auto moment = animation_camera_at(*timeline, static_cast<double>(frame) / fps);
    if (!moment) break;
    const auto png = drawer.png(*moment);
    if (!png) return fail(png.error().message());
    files.push_back(animation_frame_path(path, frame));
    QM_TRY(write(files.back(), *png));
  }
  return files;
}

}  // namespace qm
