/*
 * Shows a path-traced picture that gains samples from frame to frame. The tracer is made once at
 * creation; without one, a frame only reports the stored reason. A frame uploads a changed scene,
 * fits the size, restarts the samples when view or size is new, traces a small batch, denoises at
 * the target, resolves and draws, in that order, since each step works on what the earlier ones
 * left in the tracer. The outcome goes into the shared status under its lock.
 */
#include "ui/gpu/trace/gpu_preview.h"

#include <algorithm>
#include <bit>

#include "base/log.h"
#include "desktop/gpu/compute_limits.h"
#include "ui/gpu/trace/device_check.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere_ui::gpu_trace";
constexpr double kMinRateSeconds = 0.2;

}  // namespace

// Times from 25 to 45 ms leave the count alone. Growth is slow and the fall quick: 8 samples
// become 9 after 20 ms but 4 after 50 ms, and 1 stays 1.
std::uint32_t adapt_samples_per_step(std::uint32_t samples, std::optional<double> since_ms) {
  if (!since_ms) return samples;
  if (*since_ms < kFastStepMs) return std::min(samples + 1, kMaxSamplesPerStep);
  if (*since_ms > kSlowStepMs) return std::max(samples / 2, 1u);
  return samples;
}

GpuPreview GpuPreview::create() {
  GpuPreview preview;
  auto checked = gpu_trace_support_check(desktop::read_compute_limits());
  if (checked) {
    auto tracer = GpuTracer::create(true);
    if (tracer) {
      preview.tracer_ = *std::move(tracer);
    } else {
      preview.reason_ = tracer.error();
    }
  } else {
    preview.reason_ = checked.error();
  }
  if (preview.reason_) log_info(kLogTarget, "GPU path tracer unavailable: {}", *preview.reason_);
  return preview;
}

// The result is false in every case, so that frame can return it directly as nothing drawn.
bool GpuPreview::report_failure(const GpuPreviewRequest& request, std::string error) {
  if (request.status) {
    const std::lock_guard held(request.status->lock);
    request.status->status.error = std::move(error);
    request.status->status.device = "gpu";
  }
  return false;
}

bool GpuPreview::frame(const GpuPreviewRequest& request) {
  if (!tracer_) return report_failure(request, reason_.value_or("GPU path tracer unavailable"));
  GpuTracer& tracer = *tracer_;
  if (tracer.scene_id() != request.scene_id) {
    if (!request.scene) return report_failure(request, "GPU path tracer unavailable");
    if (auto uploaded = tracer.upload_scene(request.scene_id, *request.scene); !uploaded) {
      return report_failure(request, uploaded.error());
    }
    // An empty key differs from every requested key, so the test below restarts the samples for
    // the new scene.
    view_key_.reset();
  }
  const Result<bool> resized = tracer.resize(request.width, request.height);
  if (!resized) return report_failure(request, resized.error());

  if (*resized || view_key_ != request.view_key) {
    tracer.restart_accumulation();
    view_key_ = request.view_key;
    samples_per_frame_ = 1;
    resolved_.reset();
    start_ms_ = request.now_ms;
  } else if (last_dispatch_ms_) {
    samples_per_frame_ = adapt_samples_per_step(samples_per_frame_, request.now_ms - *last_dispatch_ms_);
  }

  const std::uint32_t target = std::max(request.target_samples, 1u);
  if (tracer.samples_done() < target) {
    last_dispatch_ms_ = request.now_ms;
    const std::uint32_t n =
        std::clamp(std::min(samples_per_frame_, target - tracer.samples_done()), 1u, kMaxSamplesPerStep);
    tracer.trace(request.camera, request.settings, n);
  }
  // Forgotten at the target, so that an idle spell does not count as one slow frame if the target
  // later rises.
  if (tracer.samples_done() >= target) last_dispatch_ms_.reset();
  if (request.denoise && !tracer.denoised() && tracer.samples_done() >= target) tracer.denoise();

  // The exposure is compared by its bits, so even a NaN equals itself and does not force a resolve
  // in every frame.
  const ResolveKey key{tracer.samples_done(), std::bit_cast<std::uint32_t>(request.exposure),
                       request.denoise && tracer.denoised(), request.tone_map};
  if (resolved_ != key) {
    tracer.resolve(request.tone_map, request.denoise, request.exposure);
    resolved_ = key;
  }
  const bool drawn = tracer.display();

  const bool finished = tracer.samples_done() >= target;
  if (!finished) {
    // The rate reads 0 for the first 0.2 seconds, too short a time to divide by, and keeps its
    // last value once the target is reached.
    const double elapsed = (request.now_ms - start_ms_) / 1000;
    samples_per_second_ = elapsed > kMinRateSeconds ? tracer.samples_done() / elapsed : 0;
  }
  if (request.status) {
    const std::lock_guard held(request.status->lock);
    TracePreviewStatus& s = request.status->status;
    s.error.reset();
    s.device = "gpu";
    s.width = tracer.width();
    s.height = tracer.height();
    s.samples_per_second = samples_per_second_;
    s.samples_done = tracer.samples_done();
    s.target_samples = target;
    s.samples_per_step = samples_per_frame_;
    s.finished = finished;
    s.denoised = request.denoise && tracer.denoised();
  }
  return drawn;
}

}  // namespace qm::ui
