#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "base/result.h"
#include "desktop/gpu/readback.h"
#include "image/image.h"
#include "model/view/camera.h"
#include "ui/gpu/trace/gpu_tracer.h"

namespace qm::ui {

/// What a render job asks of the graphics card.
struct GpuRenderSettings {
  std::uint32_t width = 1, height = 1;
  float exposure = 1;  ///< A factor.
  float lens_radius = 0;
  std::optional<float> focus_distance;  ///< None: the camera's own.
  std::uint32_t samples = 1;            ///< At least 1.
  GpuTraceSettings trace;
  bool denoise = false;
  ToneMap tone_map = ToneMap::Aces;
};

/// A render on the graphics card for the Render window: stepped once a frame on the window's thread, handing back
/// pictures read from the device on the way and at the end.
class GpuRender {
 public:
  static Result<GpuRender> start(const GpuScene& scene, const Camera& camera, const GpuRenderSettings& settings);

  /// Advances the render without waiting for the device; the picture of a read-back that arrived during the step,
  /// if any, or why the render cannot go on. `preview_due` asks for a picture of the samples so far.
  Result<std::optional<RgbaImage>> step(bool preview_due, double now_ms);

  /// Ends the render at the samples it has: the next steps resolve and read back what there is.
  void finish_early();

  bool finished() const { return finished_; }
  std::uint32_t samples_done() const { return tracer_.samples_done(); }
  std::uint32_t target() const { return target_; }

 private:
  enum class Kind : std::uint8_t { Preview, Final };
  struct Pending {
    desktop::GpuReadback readback;
    Kind kind;
  };

  explicit GpuRender(GpuTracer tracer) : tracer_(std::move(tracer)) {}
  /// The picture of the pending read-back once it has arrived, finishing the render with the final one.
  Result<std::optional<RgbaImage>> poll_readback();

  GpuTracer tracer_;
  GpuCamera camera_;
  GpuTraceSettings trace_;
  std::uint32_t target_ = 1;
  float exposure_ = 1;
  ToneMap tone_map_ = ToneMap::Aces;
  bool denoise_ = false;
  std::uint32_t samples_per_step_ = 1;
  std::optional<double> last_step_ms_;
  std::optional<Pending> pending_;
  std::optional<std::string> failure_;
  bool finalised_ = false, finished_ = false;
};

}  // namespace qm::ui
