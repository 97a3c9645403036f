/*
 * Runs the path-traced preview: it has the model built into a scene in the background, then either
 * describes a frame for the graphics card or traces on the processor with a worker thread. Keys
 * hashed from the inputs decide when a scene or a processor job is out of date. The worker leaves
 * pictures and counts in a locked progress record, from which the viewport's side fills the
 * texture and the status. Jobs that are replaced are told to stop and joined later, so that a
 * change of view need not wait for them. A failure on the card moves the preview to the processor
 * until another scene arrives or the preview is turned off.
 */
#include "ui/viewport/trace_preview.h"

#include <bit>
#include <cmath>
#include <exception>
#include <system_error>

#include <fmt/format.h>

#include "base/check.h"
#include "base/fault.h"
#include "base/log.h"
#include "json/json.h"
#include "json/member.h"
#include "model/view/sanitize.h"
#include "render/light/environment.h"
#include "render/light/tone_map.h"
#include "trace/render.h"
#include "trace/render_files.h"
#include "ui/app/panic_hook.h"
#include "ui/translations/tr.h"

namespace qm::ui {
namespace {

constexpr std::string_view kLogTarget = "quillmere_ui::trace_preview";
constexpr std::uint64_t kOffsetBasis = 0xcbf29ce484222325, kPrime = 0x100000001b3;
/// A focus distance that is not there: depth of field off.
constexpr std::uint64_t kNoFocus = ~std::uint64_t{0};
/// Below this many seconds since the start no rate is shown.
constexpr double kMinRateSeconds = 0.2;

// Numbers enter the keys by their bits, so the smallest change counts. Equal values with different
// bits, such as 0.0 and -0.0, give different keys.
std::uint64_t word(double value) { return std::bit_cast<std::uint64_t>(value); }
std::uint64_t word(float value) { return std::bit_cast<std::uint32_t>(value); }
std::uint64_t word(bool value) { return value ? 1 : 0; }

/// The words of the sky's record: another sky builds the scene again.
std::uint64_t sky_word(const SkyKey& key) {
  // The kind of sky comes first, which tells apart skies whose remaining words happen to agree.
  std::vector<std::uint64_t> words{key.sky.index(), word(key.intensity)};
  if (const auto* colour = std::get_if<ColorSky>(&key.sky)) {
    // One byte for each channel: r 1, g 2, b 3 and a 4 give 0x01020304.
    words.push_back(std::uint64_t{colour->color.r} << 24 | std::uint64_t{colour->color.g} << 16 |
                    std::uint64_t{colour->color.b} << 8 | colour->color.a);
  } else if (const auto* hdri = std::get_if<HdriSky>(&key.sky)) {
    words.push_back(word(hdri->rotation_deg));
    for (const char c : hdri->image) words.push_back(static_cast<unsigned char>(c));
  }
  // The model's images are shared, never written: the same bytes stay at one place while the model holds them.
  words.push_back(key.image ? std::bit_cast<std::uintptr_t>(&**key.image) : 0);
  words.push_back(key.image ? (*key.image)->size() : 0);
  for (const float f : {key.sun_direction.x, key.sun_direction.y, key.sun_direction.z, key.ground_albedo.r,
                        key.ground_albedo.g, key.ground_albedo.b}) {
    words.push_back(word(f));
  }
  return preview_view_key(words);
}

TraceLens preview_lens(const Model& model) { return trace_lens(model.camera, model.rendering.environment.lens); }

std::uint32_t target_samples(const TracePreviewOptions& options) {
  return std::clamp(options.samples, 1u, kPreviewMaxSamples);
}

/// A whole number of JSON from 0 to `most`.
Result<std::uint32_t> count_param(const Json& value, std::uint32_t most, std::string_view message) {
  if (value.is_number_unsigned() && value.get<std::uint64_t>() <= most) return value.get<std::uint32_t>();
  // A whole number may also be stored as signed, so it is accepted here if it is in range. A
  // fraction is refused, and so is 4.0, which is not an integer to the JSON library.
  if (value.is_number_integer() && !value.is_number_unsigned()) {
    const auto n = value.get<std::int64_t>();
    if (n >= 0 && n <= most) return static_cast<std::uint32_t>(n);
  }
  return fail(std::string(message));
}

}  // namespace

PreviewSize preview_size(std::uint32_t width, std::uint32_t height, std::uint64_t most) {
  PreviewSize size{std::max(width, 1u), std::max(height, 1u)};
  // Multiplied in 64 bits, as the product of two 32-bit sides can overflow 32.
  const std::uint64_t pixels = std::uint64_t{size.width} * size.height;
  if (pixels > most) {
    // Both sides shrink by the square root of the ratio, which keeps the proportions: 2000 × 1000
    // with at most 500000 pixels gives a scale of 0.5, thus 1000 × 500. Fractions are cut off, and
    // a side never falls below 1.
    const double scale = std::sqrt(static_cast<double>(most) / static_cast<double>(pixels));
    size.width = std::max(static_cast<std::uint32_t>(size.width * scale), 1u);
    size.height = std::max(static_cast<std::uint32_t>(size.height * scale), 1u);
  }
  return size;
}

std::uint64_t preview_view_key(std::span<const std::uint64_t> words) {
  std::uint64_t h = kOffsetBasis;
  for (const std::uint64_t x : words) {
    h = (h ^ x) * kPrime;
    // Multiplying carries changes upwards only; the shift brings high bits back down, so they
    // affect the low ones as well. The order of the words matters to the result.
    h ^= h >> 29;
  }
  return h;
}

std::vector<std::uint64_t> preview_key_start(const Camera& camera) {
  return {word(camera.eye.x),    word(camera.eye.y),        word(camera.eye.z),
          word(camera.target.x), word(camera.target.y),     word(camera.target.z),
          word(camera.up.x),     word(camera.up.y),         word(camera.up.z),
          word(camera.fov_deg),  word(camera.ortho_height), static_cast<std::uint64_t>(camera.projection)};
}

std::uint64_t preview_scene_key(std::uint64_t revision, const Model& model) {
  // The sky has its own word beside the revision, so a different sky key asks for a new scene even
  // at the same revision.
  const std::uint64_t words[]{revision, sky_word(sky_cache_key(model))};
  return preview_view_key(words);
}

TracePreview::~TracePreview() {
  // The running job is told to stop before any thread is joined, so the wait below is for workers
  // that have already been asked to end.
  if (job_) retire(*std::exchange(job_, std::nullopt));
  for (CpuJob& job : stopping_) job.thread.join();
}

Result<Json> TracePreview::set_options(const Json& params) {
  const auto member = [&](std::string_view key) { return json::member(params, key); };
  if (const Json* samples = member("samples")) {
    options_.samples = QM_TRY(count_param(*samples, kPreviewMaxSamples, "`samples` must be 1…65536"));
    if (options_.samples == 0) return fail("`samples` must be 1…65536");
  }
  if (const Json* bounces = member("bounces")) {
    options_.bounces = QM_TRY(count_param(*bounces, kPreviewMaxBounces, "`bounces` must be 0…64"));
  }
  if (const Json* device = member("device")) {
    if (!device->is_string() || (*device != "auto" && *device != "gpu" && *device != "cpu")) {
      return fail(R"(`device` must be "auto", "gpu" or "cpu")");
    }
    options_.force_cpu = *device == "cpu";
    // Whatever the choice, the running processor job is dropped; if the processor is still used,
    // the next picture asked for starts a new one.
    stop_cpu();
  }
  if (const Json* denoise = member("denoise")) {
    if (!denoise->is_boolean()) return fail("`denoise` must be true or false");
    options_.denoise = denoise->get<bool>();
  }
  if (const Json* on = member("on")) {
    if (!on->is_boolean()) return fail("`on` must be true or false");
    // Handled after the other members, so that turning on or off comes with their new values in
    // place.
    set_on(on->get<bool>());
  } else if (!params.is_object() || params.empty()) {
    // Without parameters the call is a toggle. An object that has other members but no `on` leaves
    // the preview as it is.
    set_on(!options_.on);
  }
  return status_value();
}

void TracePreview::set_on(bool on) {
  options_.on = on;
  if (on) return;
  stop_cpu();
  texture_ = {};
  scene_.reset();
  if (building_) builder_.stop_all();
  building_.reset();
  error_.reset();
  fallback_reason_.reset();
  // The status is shared with the requests made for the card, so it is cleared in place under its
  // lock rather than replaced.
  const std::lock_guard held(status_->lock);
  status_->status = {};
}

void TracePreview::take_scene(TraceSceneJob::Poll poll) {
  if (std::holds_alternative<TraceSceneJob::Building>(poll)) return;
  // The build is over, whether it failed or not. On failure `scene_` is left alone, so an older
  // scene remains.
  building_.reset();
  if (std::holds_alternative<TraceSceneJob::Stopped>(poll)) {
    error_ = "the scene build stopped";
    return;
  }
  auto& message = std::get<TraceSceneMessage>(poll);
  if (auto* failed = std::get_if<std::string>(&message)) {
    error_ = std::move(*failed);
    return;
  }
  scene_ = std::get<BuiltTraceScene>(std::move(message));
  error_.reset();
  // A new scene gives the graphics card another chance after an earlier fall-back.
  fallback_reason_.reset();
}

bool TracePreview::update_scene(const Model& model, std::uint64_t revision, std::uint64_t document, bool viewport_can) {
  const std::uint64_t key = preview_scene_key(revision, model);
  // A scene after a fall-back is tried on the card again, so it keeps that form.
  const bool for_gpu = viewport_can && !options_.force_cpu;
  if (document != document_) {
    // The old document's scene is of no more use, and its build would hold the new one up.
    document_ = document;
    if (building_) builder_.stop_all();
    building_.reset();
  }
  // A finished build is taken in first, so that the tests below see the newest scene and do not
  // ask for it twice.
  if (building_) take_scene(building_->poll());
  // A build under way is good enough if its key matches and it includes the card's form, or that
  // form is not needed.
  if (building_ && building_->key() == key && (building_gpu_ || !for_gpu)) return true;
  if (scene_ && scene_->key == key) {
    // The scene at hand is up to date; true here means that a build is still under way beside it.
    if (scene_->gpu || !for_gpu) return building_.has_value();
    // The scene was built for the processor: only its form for the card is made.
    building_ = builder_.request_gpu_form(*scene_);
  } else {
    building_ = builder_.request(model, key, for_gpu);
  }
  building_gpu_ = for_gpu;
  // Polled at once, so a result that is ready immediately is used in this same call.
  take_scene(building_->poll());
  return building_.has_value();
}

bool TracePreview::use_gpu(bool viewport_can) {
  if (!viewport_can || options_.force_cpu || fallback_reason_) return false;
  // A scene built for the processor goes on being traced there until its form for the card arrives.
  if (scene_ && !scene_->gpu) return false;
  const TracePreviewStatus status = status_->read();
  // The shared status may also hold an error of the processor's, which is no reason to fall back;
  // hence the test of the device.
  if (status.device == "gpu" && status.error) {
    // The reason is remembered because the processor's job will overwrite the shared status;
    // without it the next frame would try the card again.
    fallback_reason_ = status.error;
    log_info(kLogTarget, "path-traced preview falls back to the CPU: {}", *status.error);
    return false;
  }
  return true;
}

void TracePreview::retire(CpuJob job) {
  // Does not wait for the worker: the flag asks it to stop, and the thread is kept in `stopping_`
  // until it can be joined.
  job.cancel->store(true);
  stopping_.push_back(std::move(job));
}

void TracePreview::join_ended_jobs() {
  std::erase_if(stopping_, [](CpuJob& job) {
    {
      // The lock is released before the job is erased, since the job may hold the last reference
      // to the record that contains the mutex.
      const std::lock_guard held(job.progress->lock);
      if (!job.progress->ended) return false;
    }
    // The worker sets `ended` as nearly its last act, so this join is brief and does not hold up
    // the frame.
    job.thread.join();
    return true;
  });
}

void TracePreview::stop_cpu() {
  if (job_) retire(*std::exchange(job_, std::nullopt));
  join_ended_jobs();
}

std::optional<GpuPreviewRequest> TracePreview::gpu_request(const Model& model, std::uint32_t width,
                                                           std::uint32_t height, double now_ms) {
  if (!scene_ || !scene_->gpu) return std::nullopt;
  const PreviewSize size = preview_size(width, height, kGpuPreviewPixels);
  const TraceLens lens = preview_lens(model);
  std::vector<std::uint64_t> words = preview_key_start(model.camera);
  // Samples, exposure, tone mapping and denoising are passed in the request but are not part of
  // its view key, so changing them leaves the key the same.
  words.insert(words.end(), {scene_->key, size.width, size.height, options_.bounces, word(lens.radius),
                             lens.focus ? word(*lens.focus) : kNoFocus});
  const Environment environment = sanitize_environment(model.rendering.environment);
  const GpuScene& gpu = *scene_->gpu;
  return GpuPreviewRequest{.scene_id = scene_->key,
                           .width = size.width,
                           .height = size.height,
                           .view_key = preview_view_key(words),
                           .now_ms = now_ms,
                           .scene = scene_->gpu,
                           .status = status_,
                           .target_samples = target_samples(options_),
                           .exposure = exposure_factor(environment.exposure_ev),
                           .tone_map = environment.tone_map,
                           .settings = {.max_bounces = options_.bounces, .clamp = kPreviewClamp, .seed = 0},
                           .camera = gpu_camera_for_size(model.camera, size.width, size.height, gpu.bounds_min,
                                                         gpu.bounds_max, lens.radius, lens.focus),
                           .denoise = options_.denoise};
}

const kit::Texture* TracePreview::cpu_picture(const Model& model, std::uint32_t width, std::uint32_t height,
                                              double now_ms, const std::function<void()>& wake) {
  join_ended_jobs();
  if (!scene_) return nullptr;
  const PreviewSize size = preview_size(width, height, kCpuPreviewPixels);
  const TraceLens lens = preview_lens(model);
  const Environment environment = sanitize_environment(model.rendering.environment);
  std::vector<std::uint64_t> words = preview_key_start(model.camera);
  // Here the target, denoising, exposure and tone mapping belong to the key, because the worker
  // gets them at its start and puts them into the pictures; a change needs a new job.
  words.insert(words.end(),
               {scene_->key, size.width, size.height, options_.bounces, target_samples(options_),
                word(options_.denoise), word(environment.exposure_ev), static_cast<std::uint64_t>(environment.tone_map),
                word(lens.radius), lens.focus ? word(*lens.focus) : kNoFocus});
  const std::uint64_t view_key = preview_view_key(words);

  if (!job_ || job_->view_key != view_key) {
    // The texture is not cleared, so the last picture stays up until the new job delivers its
    // first.
    if (job_) retire(*std::exchange(job_, std::nullopt));
    const TraceSettings settings{.focus_distance = lens.focus,
                                 .seed = 0,
                                 .width = size.width,
                                 .height = size.height,
                                 .samples = target_samples(options_),
                                 .max_bounces = options_.bounces,
                                 .clamp = kPreviewClamp,
                                 .aperture = lens.radius,
                                 .denoise = options_.denoise};
    auto render = trace_render_start(scene_->scene, model.camera, settings);
    if (render) {
      // The cancel flag and the progress record are shared with the worker, so they outlive
      // whichever side lets go first.
      CpuJob job{
          std::make_shared<std::atomic<bool>>(false), std::make_shared<TracePreviewProgress>(), view_key, now_ms, {}};
      TracePreviewWork work{.render = *std::move(render),
                            .progress = job.progress,
                            .cancel = job.cancel,
                            .wake = wake,
                            .exposure_ev = environment.exposure_ev,
                            .tone_map = environment.tone_map};
      try {
        job.thread = start_worker("quillmere-trace-preview",
                                  [work = std::move(work)]() mutable { trace_preview_worker(std::move(work)); });
        // Kept only once the thread runs. If starting it throws, `job_` stays empty and the next
        // call tries again.
        job_ = std::move(job);
      } catch (const std::system_error& error) {
        log_warn(kLogTarget, "the preview's thread did not start: {}", error.what());
      }
    }
  }
  // No job could be started: the last picture is still shown if there is one.
  if (!job_) return texture_ ? &texture_ : nullptr;

  std::optional<RgbaImage> image;
  std::uint32_t passes_done = 0;
  bool finished = false;
  std::optional<std::string> error;
  {
    const std::lock_guard held(job_->progress->lock);
    // The picture is taken out, so it goes into the texture once. The lock covers just these
    // copies, and the worker need not wait while the texture is filled.
    image = std::exchange(job_->progress->image, std::nullopt);
    passes_done = job_->progress->passes_done;
    finished = job_->progress->finished;
    error = job_->progress->error;
  }
  if (image) {
    // Four bytes for each pixel.
    QM_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4);
    texture_.replace(*std::move(image));
  }
  // Milliseconds become seconds: a start at 1000 and now at 3000 make 2, so 10 passes give a rate
  // of 5. A pass counts as one sample.
  const double elapsed = (now_ms - job_->start_ms) / 1000;
  const std::lock_guard held(status_->lock);
  TracePreviewStatus& s = status_->status;
  s.error = std::move(error);
  s.device = "cpu";
  s.width = size.width;
  s.height = size.height;
  s.samples_done = passes_done;
  s.target_samples = options_.samples;
  s.samples_per_step = 1;
  s.finished = finished;
  if (finished) {
    s.denoised = options_.denoise;
  } else {
    s.denoised = false;
    s.samples_per_second = elapsed > kMinRateSeconds ? passes_done / elapsed : 0;
  }
  return texture_ ? &texture_ : nullptr;
}

bool TracePreview::busy() {
  if (!options_.on) return false;
  // Without a scene, or with a newer one on its way, there is more to come whatever the status
  // says.
  if (building_ || !scene_) return true;
  const TracePreviewStatus status = status_->read();
  // A failure on the graphics card is taken up by the next frame, which goes over to the processor.
  if (status.error && status.device == "gpu" && !fallback_reason_) return true;
  // A finished picture and a failure both end the need for further frames.
  return !status.finished && !status.error;
}

std::string TracePreview::status_text() {
  const TracePreviewStatus status = status_->read();
  // An error from building the scene goes before one from tracing.
  if (const auto& error = error_ ? error_ : status.error) {
    return tr_args("trace_preview.failed", {{"error", *error}});
  }
  if (!scene_) return std::string(tr("trace_preview.preparing"));
  std::string text = tr_args("trace_preview.progress", {{"device", status.device == "cpu" ? "CPU" : "GPU"},
                                                        {"done", status.samples_done},
                                                        {"target", status.target_samples}});
  const auto add = [&](std::string part) { text += " · " + part; };
  if (status.finished) {
    add(std::string(tr(status.denoised ? "trace_preview.denoised" : "trace_preview.done")));
  } else if (status.samples_per_second > 0) {
    add(tr_args("trace_preview.rate", {{"rate", fmt::format("{:.0f}", status.samples_per_second)}}));
  }
  // The progress above belongs to the scene still shown while its successor is built.
  if (building_) add(std::string(tr("trace_preview.updating")));
  return text;
}

Json TracePreview::status_value() {
  const TracePreviewStatus status = status_->read();
  const auto& error = error_ ? error_ : status.error;
  return {{"on", options_.on},
          {"samples", status.samples_done},
          {"target", options_.samples},
          {"done", status.finished},
          {"denoise", options_.denoise},
          {"denoised", status.denoised},
          {"bounces", options_.bounces},
          {"size", {status.width, status.height}},
          {"samplesPerSecond", std::isfinite(status.samples_per_second) ? Json(status.samples_per_second) : Json()},
          {"device", status.device.empty() ? Json() : Json(status.device)},
          {"preparing", options_.on && !scene_},
          {"error", error ? Json(*error) : Json()}};
}

void trace_preview_worker(TracePreviewWork work) {
  TraceRender& render = work.render;
  const std::uint32_t target = render.settings.samples;
  std::exception_ptr fault;
  std::optional<std::string> error;
  try {
    // Each pass is shown as it completes, while the threads go on with the next.
    trace_next_passes(render, target, *work.cancel, [&](const TraceRender& traced) {
      const bool last = traced.samples_done >= target;
      auto image = tonemap_to_rgba8(traced.settings.width, traced.settings.height,
                                    resolve_accumulator(traced, last && traced.settings.denoise), work.tone_map,
                                    work.exposure_ev);
      {
        const std::lock_guard held(work.progress->lock);
        // If tone mapping fails there is no picture for this pass, but the counts still advance.
        work.progress->image = image ? std::optional(*std::move(image)) : std::nullopt;
        work.progress->passes_done = traced.samples_done;
        work.progress->finished = last;
      }
      // Called after the lock is released, so whoever it wakes can read the record without waiting
      // for this thread.
      work.wake();
      return true;
    });
  } catch (...) {
    // Kept rather than thrown on at once, because the record must first say that the job has
    // ended; otherwise it would never be joined before the preview is destroyed.
    fault = std::current_exception();
    error = fmt::format("the tracing stopped: {}", current_fault_message());
  }
  // Gives up the render before the end is announced, so a job that counts as ended no longer holds
  // it.
  render = {};
  {
    const std::lock_guard held(work.progress->lock);
    work.progress->error = std::move(error);
    // Set however the tracing stopped, and together with the error, so a reader that sees the end
    // sees its cause too.
    work.progress->ended = true;
  }
  // The thread's starter logs it.
  if (fault) std::rethrow_exception(fault);
}

}  // namespace qm::ui
