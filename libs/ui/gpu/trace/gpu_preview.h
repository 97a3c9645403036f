#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "ui/gpu/trace/gpu_tracer.h"
#include "ui/gpu/trace/trace_preview_status.h"

namespace qm::ui {

/// Rises by one below this time between frames, in milliseconds, and halves above the other.
inline constexpr double kFastStepMs = 25, kSlowStepMs = 45;
inline constexpr std::uint32_t kMaxSamplesPerStep = 16;

/// The samples of the next dispatch, from those of the last one and the time since it.
std::uint32_t adapt_samples_per_step(std::uint32_t samples, std::optional<double> since_ms);

/// What the viewport asks of the traced preview in one frame.
struct GpuPreviewRequest {
  std::uint64_t scene_id = 0;  ///< Another one uploads the scene again.
  std::uint32_t width = 1, height = 1;
  std::uint64_t view_key = 0;  ///< Another one starts the picture again.
  double now_ms = 0;
  std::shared_ptr<const GpuScene> scene;
  std::shared_ptr<SharedPreviewStatus> status;
  std::uint32_t target_samples = 1;  ///< 0 counts as 1.
  float exposure = 1;                ///< A factor.
  ToneMap tone_map = ToneMap::Aces;
  GpuTraceSettings settings;
  GpuCamera camera;
  bool denoise = false;
};

/// The viewport's path-traced picture on the graphics card: a few samples each frame, resolved and drawn over the
/// current target.
class GpuPreview {
 public:
  /// Checks the device and makes the tracer; without one, every frame reports why.
  static GpuPreview create();

  /// True when the traced picture was drawn into the current target this frame.
  bool frame(const GpuPreviewRequest& request);

  const std::optional<std::string>& unavailable() const { return reason_; }

 private:
  struct ResolveKey {
    std::uint32_t samples = 0;
    std::uint32_t exposure_bits = 0;
    bool denoised = false;
    ToneMap tone_map = ToneMap::Aces;
    bool operator==(const ResolveKey&) const = default;
  };

  bool report_failure(const GpuPreviewRequest& request, std::string error);

  std::optional<GpuTracer> tracer_;
  std::optional<std::string> reason_;
  std::optional<std::uint64_t> view_key_;
  std::optional<double> last_dispatch_ms_;
  std::uint32_t samples_per_frame_ = 1;
  std::optional<ResolveKey> resolved_;
  double start_ms_ = 0;
  double samples_per_second_ = 0;
};

}  // namespace qm::ui
