#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

#include "base/result.h"
#include "json/json.h"
#include "model/core/model.h"
#include "trace/settings.h"
#include "ui/render_window/render_state.h"

// The jobs of the Render window: each traces the view of the model as it was when the job started, on the graphics
// card (stepped by the window's thread in every frame) or on a "quillmere-render" thread of its own.
namespace qm::ui {

struct GuiApp;

namespace kit {
class Context;
}

/// The image size of the window's options, each side within 16..4096. `viewport` is in pixels.
ImagePixels render_image_size(const RenderWindow& window, std::optional<kit::Rect> viewport, double pixels_per_point);

/// Replaces the window's job by a new one of its options and the model as it is now. Answers
/// {"width", "height", "samples", "device"}.
Result<Json> spawn_render_job(GuiApp& app);

/// Once in every frame, open or not: steps a job on the graphics card, takes what a job has shown, and restarts a Live
/// job when the model or the view changed.
void render_window_poll(GuiApp& app, kit::Context& context);

/// All that a job on the processor needs, its own to keep.
struct CpuRenderWork {
  Model model;
  Camera camera;
  TraceSettings settings;
  ToneMap tone_map = ToneMap::Aces;
  float exposure_ev = 0;
  std::shared_ptr<RenderProgress> progress;
  std::shared_ptr<const std::atomic<bool>> cancel;
  std::function<void()> repaint;  ///< Asks the window for a frame; may be empty.
  /// Held while the scene is built, so that the window's jobs build one at a time; may be empty.
  std::shared_ptr<std::mutex> scene_gate;
};

/// The body of a job on the processor: builds the scene, traces pass by pass until the target or a cancel, and
/// publishes a picture after the first passes, then at most every quarter of a second, and at the end.
void render_job_run(CpuRenderWork work);

/// The same, but an internal fault of the render leaves the progress failed instead of ending the thread.
void render_window_worker(CpuRenderWork work);

}  // namespace qm::ui
