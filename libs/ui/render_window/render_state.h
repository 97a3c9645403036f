#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <variant>
#include <vector>

#include "image/image.h"
#include "json/json.h"
#include "model/view/camera.h"
#include "model/view/rendering.h"
#include "ui/gpu/trace/gpu_render.h"
#include "ui/kit/rect.h"
#include "ui/kit/texture.h"
#include "ui/viewport/trace_scene_build.h"

// What the Render window keeps: its options, the one job it runs and what that job has shown so far.
namespace qm::ui {

struct RenderQuality {
  std::string_view name;  ///< As the status object gives it.
  std::string_view key;   ///< Of its translated name.
  std::uint32_t samples = 1;
  std::uint32_t max_bounces = 1;
};

inline constexpr std::array<RenderQuality, 3> kRenderQualities{{
    {"Draft", "render.draft", 16, 4},
    {"Good", "render.good", 128, 8},
    {"Best", "render.best", 1024, 12},
}};

struct ImagePixels {
  std::uint32_t width = 0, height = 0;
  bool operator==(const ImagePixels&) const = default;
};

/// The sizes after "Viewport", the first preset.
inline constexpr std::array<ImagePixels, 4> kRenderSizePresets{{{640, 360}, {1280, 720}, {1920, 1080}, {3840, 2160}}};
inline constexpr std::size_t kRenderSizeChoices = kRenderSizePresets.size() + 1;

inline constexpr std::uint32_t kMinRenderSide = 16, kMaxRenderSide = 4096;

inline constexpr std::array<double, 9> kRenderFStops{1.4, 2, 2.8, 4, 5.6, 8, 11, 16, 22};

/// Model inches.
inline constexpr double kMinFocus = 4, kMaxFocus = 40'000;

/// What a job tells the window, behind its lock.
struct RenderProgress {
  explicit RenderProgress(std::uint32_t target) : target(target) {}

  std::mutex lock;
  std::optional<RgbaImage> image;  ///< The newest one that the window has not taken yet.
  std::optional<std::string> error;
  double seconds = 0;
  std::uint32_t samples = 0;
  std::uint32_t target = 0;
  bool finished = false;
};

/// Under the lock: `text` becomes the error, and the job has finished.
void render_progress_fail(RenderProgress& progress, std::string text);

/// A job on the graphics card, stepped by the window in each frame once its scene has been built.
struct GpuRenderJob {
  GpuRenderSettings settings;
  Camera camera;
  std::optional<TraceSceneJob> scene_build;  ///< None once it has answered.
  std::optional<GpuRender> render;
  double start_ms = 0, last_image_ms = 0;  ///< On the frame clock.
  bool stop_requested = false;
};

/// A job on a thread of its own, which holds all its data.
struct CpuRenderJob {};

struct RenderJob {
  std::variant<GpuRenderJob, CpuRenderJob> kind;
  std::uint64_t revision = 0;  ///< Of the session when it started.
  Camera camera;
  std::shared_ptr<RenderProgress> progress;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::string announced;  ///< The status bar's message that it started, which goes when it ends.

  /// Asks it to end: a job on the processor after its pass, one on the graphics card with the samples it has.
  void stop();
};

/// A thread of a job on the processor, which the window waits for when it goes.
struct RenderThread {
  std::jthread thread;
  std::shared_ptr<std::atomic<bool>> cancel;
  std::shared_ptr<std::atomic<bool>> ended;
};

/// One per application.
struct RenderWindow {
  RenderWindow() = default;
  RenderWindow(const RenderWindow&) = delete;
  RenderWindow& operator=(const RenderWindow&) = delete;
  /// Cancels the jobs on the processor and waits for their threads, which must not outlive the program.
  ~RenderWindow();

  bool open = false;
  std::size_t quality = 0;      ///< Into `kRenderQualities`.
  std::size_t size_preset = 0;  ///< 0 is the viewport's size, then `kRenderSizePresets`.
  std::optional<ImagePixels> custom_size;
  bool denoise = true;
  bool live = false;
  bool use_gpu = true;
  std::optional<double> focus_override;  ///< The focus while its slider is dragged.
  std::optional<Json> pending_lens;      ///< Arguments of `camera_lens` that wait for the frame's end.

  std::optional<RenderJob> job;
  std::uint32_t samples = 0, target = 0;
  double start_ms = 0;
  double seconds = 0;
  bool finished = false;
  std::optional<std::string> error;
  std::string device = "cpu";
  std::optional<RgbaImage> last_image;
  kit::Texture texture;

  TraceSceneBuilder scenes;
  std::shared_ptr<std::mutex> cpu_scene_gate = std::make_shared<std::mutex>();
  std::vector<RenderThread> threads;
};

}  // namespace qm::ui
