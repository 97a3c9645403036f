#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/result.h"
#include "image/image.h"
#include "json/fwd.h"
#include "model/core/model.h"
#include "trace/render.h"
#include "ui/gpu/trace/gpu_preview.h"
#include "ui/gpu/trace/trace_preview_status.h"
#include "ui/kit/texture.h"
#include "ui/viewport/trace_scene_build.h"

// The path-traced preview of the viewport: a picture of the view that grows sample by sample in place of the ordinary
// drawing, traced on the graphics card where the viewport draws there and on the processor otherwise, and started
// again whenever the model, its surroundings, the view or the preview's options change.
namespace qm::ui {

inline constexpr std::uint32_t kPreviewMaxSamples = 65'536, kPreviewMaxBounces = 64;
/// The most pixels that each road traces; the picture is stretched over the view.
inline constexpr std::uint64_t kCpuPreviewPixels = 90'000, kGpuPreviewPixels = 921'600;
/// The brightest that an indirect sample of the preview may be.
inline constexpr float kPreviewClamp = 4.0f;

struct PreviewSize {
  std::uint32_t width = 1, height = 1;
  bool operator==(const PreviewSize&) const = default;
};

/// The view's size in pixels, each side at least 1, scaled down evenly to at most `most` pixels.
PreviewSize preview_size(std::uint32_t width, std::uint32_t height, std::uint64_t most);

/// The 64-bit hash of a list of words by which the preview tells whether to start again.
std::uint64_t preview_view_key(std::span<const std::uint64_t> words);

/// The first words of every view key: the camera's eleven numbers as their bits, and its projection.
std::vector<std::uint64_t> preview_key_start(const Camera& camera);

/// The scene key: another one builds the scene again.
std::uint64_t preview_scene_key(std::uint64_t revision, const Model& model);

/// What one processor job and its thread share.
struct TracePreviewProgress {
  std::mutex lock;
  std::optional<RgbaImage> image;  ///< The newest picture, until the preview takes it.
  std::uint32_t passes_done = 0;
  bool finished = false;
  std::optional<std::string> error;  ///< What stopped the thread short of its target.
  bool ended = false;                ///< The thread has let go of the render.
};

struct TracePreviewOptions {
  std::uint32_t samples = 256;  ///< A pixel's target.
  std::uint32_t bounces = 8;
  bool on = false;
  bool denoise = true;
  bool force_cpu = false;
};

/// One viewport's preview. All of it belongs to the window's thread but the processor job's thread, which it stops
/// and waits for when it goes.
class TracePreview {
 public:
  TracePreview() = default;
  TracePreview(const TracePreview&) = delete;
  TracePreview& operator=(const TracePreview&) = delete;
  ~TracePreview();

  /// Reads "samples", "bounces", "device", "denoise" and "on" in that order, and answers the status; the first bad one
  /// ends the reading with its error, those before it staying. Without "on", anything but a non-empty object toggles.
  Result<Json> set_options(const Json& params);
  void set_on(bool on);
  const TracePreviewOptions& options() const { return options_; }

  /// Starts a scene build when the model or its sky has changed, and takes a finished one. True while one runs. A build
  /// for a document that has since been replaced (another `document` generation) is stopped where it is. The scene
  /// has its form for the graphics card only where `viewport_can` trace there and the device is not the processor:
  /// that form holds about as much again as the scene.
  bool update_scene(const Model& model, std::uint64_t revision, std::uint64_t document, bool viewport_can);

  /// Whether this frame traces on the graphics card, given that the viewport could. After the card's first failure
  /// it says no, and logs why, for as long as the scene stays. It also says no while a scene that was built for the
  /// processor waits for its form for the card, so that the processor's picture goes on.
  bool use_gpu(bool viewport_can);
  /// Stops the processor's job, if there is one.
  void stop_cpu();

  /// What the graphics card's preview is asked this frame; none without a scene in the card's form.
  std::optional<GpuPreviewRequest> gpu_request(const Model& model, std::uint32_t width, std::uint32_t height,
                                               double now_ms);
  /// Runs the processor's job for this view, starting it where the view has changed, and answers its newest picture.
  /// `wake` asks for a frame from any thread.
  const kit::Texture* cpu_picture(const Model& model, std::uint32_t width, std::uint32_t height, double now_ms,
                                  const std::function<void()>& wake);

  /// Whether more frames will change what it shows.
  bool busy();
  std::string status_text();
  Json status_value();

  const std::shared_ptr<SharedPreviewStatus>& status() const { return status_; }

 private:
  struct CpuJob {
    std::shared_ptr<std::atomic<bool>> cancel;
    std::shared_ptr<TracePreviewProgress> progress;
    std::uint64_t view_key = 0;
    double start_ms = 0;
    std::jthread thread;
  };

  void take_scene(TraceSceneJob::Poll poll);
  void retire(CpuJob job);
  void join_ended_jobs();

  TracePreviewOptions options_;
  kit::Texture texture_;
  TraceSceneBuilder builder_;
  std::optional<TraceSceneJob> building_;
  bool building_gpu_ = false;   ///< The build under way makes the form for the graphics card.
  std::uint64_t document_ = 0;  ///< The generation of the document that the scene is built for.
  std::optional<std::string> error_;
  std::optional<std::string> fallback_reason_;
  std::shared_ptr<SharedPreviewStatus> status_ = std::make_shared<SharedPreviewStatus>();
  std::optional<BuiltTraceScene> scene_;
  std::optional<CpuJob> job_;
  std::vector<CpuJob> stopping_;  ///< Told to stop, and not yet ended.
};

/// The body of a processor job's "quillmere-trace-preview" thread: a pass at a time until the target, each pass's
/// picture published, and `wake` called after each. A fault stops the passes, stands in the progress as its error,
/// and goes on to the thread's starter.
struct TracePreviewWork {
  TraceRender render;
  std::shared_ptr<TracePreviewProgress> progress;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::function<void()> wake;
  float exposure_ev = 0;
  ToneMap tone_map = ToneMap::Aces;
};
void trace_preview_worker(TracePreviewWork work);

}  // namespace qm::ui
