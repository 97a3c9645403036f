/*
 * Drives one still render on the device, a step at a time. Starting it loads the scene, sets the
 * size and fixes the camera and settings. A step then polls the read-back in flight, traces a
 * batch sized by the time since the last step, and asks for a new picture when none is pending.
 * The render is finished when the final picture has come back, not when the last sample is traced.
 */
#include "ui/gpu/trace/gpu_render.h"

#include <algorithm>

#include "desktop/gpu/program.h"
#include "ui/gpu/trace/device_check.h"
#include "ui/gpu/trace/gpu_preview.h"

namespace qm::ui {

Result<GpuRender> GpuRender::start(const GpuScene& scene, const Camera& camera, const GpuRenderSettings& settings) {
  GpuRender render(QM_TRY(GpuTracer::create(false)));
  QM_TRY(render.tracer_.upload_scene(1, scene));
  QM_TRY(render.tracer_.resize(settings.width, settings.height));
  // The camera is built after the resize and from the tracer's own size, because resize clamps
  // each side.
  render.camera_ = gpu_camera_for_size(camera, render.tracer_.width(), render.tracer_.height(), scene.bounds_min,
                                       scene.bounds_max, settings.lens_radius, settings.focus_distance);
  render.trace_ = settings.trace;
  render.target_ = std::max(settings.samples, 1u);
  render.exposure_ = settings.exposure;
  render.tone_map_ = settings.tone_map;
  render.denoise_ = settings.denoise;
  return render;
}

// With 37 of 100 samples done the target becomes 37; with none done it becomes 1, so one sample is
// still traced before the final picture.
void GpuRender::finish_early() { target_ = std::max(std::min(target_, tracer_.samples_done()), 1u); }

Result<std::optional<RgbaImage>> GpuRender::poll_readback() {
  if (!pending_) return std::nullopt;
  switch (pending_->readback.poll()) {
    case desktop::ReadbackState::Waiting: return std::nullopt;
    case desktop::ReadbackState::Failed: failure_ = "reading back the image failed"; return fail(*failure_);
    case desktop::ReadbackState::Ready: break;
  }
  const desktop::GpuReadback& r = pending_->readback;
  std::optional<RgbaImage> image =
      pack_readback_rows(r.bytes(), std::max(r.width(), 1u), std::max(r.height(), 1u), r.row_stride());
  if (pending_->kind == Kind::Final) finished_ = true;
  // r refers into pending_, so the bytes must be packed before this.
  pending_.reset();
  return image;
}

Result<std::optional<RgbaImage>> GpuRender::step(bool preview_due, double now_ms) {
  // A failed read-back is remembered, and later steps fail with the same message.
  if (failure_) return fail(*failure_);
  desktop::flush_gpu_work();
  std::optional<RgbaImage> arrived = QM_TRY(poll_readback());
  if (finished_) return arrived;

  samples_per_step_ =
      adapt_samples_per_step(samples_per_step_, last_step_ms_ ? std::optional(now_ms - *last_step_ms_) : std::nullopt);
  last_step_ms_ = now_ms;
  if (tracer_.samples_done() < target_) {
    const std::uint32_t n =
        std::clamp(std::min(samples_per_step_, target_ - tracer_.samples_done()), 1u, kMaxSamplesPerStep);
    tracer_.trace(camera_, trace_, n);
  }
  // One read-back is in flight at a time, so the final picture waits until a pending preview has
  // arrived.
  if (!pending_) {
    if (tracer_.samples_done() >= target_ && !finalised_) {
      if (denoise_) tracer_.denoise();
      // Set before the copy so that later steps do not denoise and resolve again while the final
      // picture is on its way.
      finalised_ = true;
      tracer_.resolve(tone_map_, denoise_, exposure_);
      if (auto readback = tracer_.copy_out()) pending_ = Pending{*std::move(readback), Kind::Final};
    } else if (tracer_.samples_done() < target_ && preview_due) {
      tracer_.resolve(tone_map_, false, exposure_);
      if (auto readback = tracer_.copy_out()) pending_ = Pending{*std::move(readback), Kind::Preview};
    }
  }
  // A read-back that the device has already finished, as a software driver may have, comes back in this same step.
  if (!arrived && pending_) {
    // Skipped when this step already has a picture, which a second one would replace.
    desktop::flush_gpu_work();
    arrived = QM_TRY(poll_readback());
  }
  return arrived;
}

}  // namespace qm::ui
