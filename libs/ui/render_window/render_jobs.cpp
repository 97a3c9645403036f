/*
 * Starts, advances and ends the traces behind the Render window. `spawn_render_job` stops the job
 * before it, copies the model and options, and hands them to the graphics card or to a new thread.
 * `render_window_poll` then runs in every frame: it steps a graphics card job itself, while a
 * processor job runs on in `render_window_worker`. Both kinds report through a `RenderProgress`,
 * written and read under its lock, and `take_progress` moves its numbers and newest picture into
 * the window. A replaced job keeps its own progress and cancel flag, so its late results cannot
 * reach the window's new job.
 */
#include "ui/render_window/render_jobs.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <limits>
#include <system_error>

#include <fmt/format.h>

#include "base/check.h"
#include "base/log.h"
#include "base/overloaded.h"
#include "model/view/sanitize.h"
#include "render/light/tone_map.h"
#include "trace/render.h"
#include "trace/render_files.h"
#include "trace/trace_error.h"
#include "ui/app/gui_app.h"
#include "ui/app/panic_hook.h"
#include "ui/app/picture_state.h"
#include "ui/kit/context.h"

namespace qm::ui {
namespace {

// Handed to both kinds of job, so that they clamp alike.
constexpr float kSampleClamp = 4;
// A graphics card job is asked for a picture at this spacing; the steps between go without one.
constexpr double kPreviewEveryMs = 250;
// Counted from the start of the running job, so that a steady drag of the camera does not restart
// it in every frame.
constexpr double kLiveSpacingMs = 200;
constexpr double kLiveRecheckSeconds = 0.05;
/// A job on the processor publishes its first passes, then at most this often.
constexpr double kPublishEverySeconds = 0.25;
// Compared with the count of samples done: counts 1 and 2 are published whatever the time, and
// from 3 on the spacing above decides.
constexpr std::uint32_t kAlwaysPublishedPasses = 3;

// The comparison is written negated so that NaN ends as 1 too, like zero and negative sizes. The
// upper bound is tested before the cast because converting a double that does not fit is
// undefined. For example, 800.4 points at a scale of 1.5 are 1200.6, which gives 1201.
std::uint32_t viewport_side(double points, double scale) {
  const double pixels = std::round(points * scale);
  if (!(pixels >= 1)) return 1;
  return pixels >= std::numeric_limits<std::uint32_t>::max() ? std::numeric_limits<std::uint32_t>::max()
                                                             : static_cast<std::uint32_t>(pixels);
}

// On failure `gpu.render` stays empty, so later steps of the job return early and the error
// stands.
void start_gpu_render(GpuRenderJob& gpu, RenderProgress& progress, const BuiltTraceScene& built) {
  auto render = GpuRender::start(*built.gpu, gpu.camera, gpu.settings);
  if (!render) return render_progress_fail(progress, render.error());
  gpu.render.emplace(*std::move(render));
}

/// Takes the built scene when it has come, and advances the render by one step.
void step_gpu_job(GpuRenderJob& gpu, RenderProgress& progress, double now_ms) {
  if (gpu.scene_build) {
    std::visit(Overloaded{[](TraceSceneJob::Building) {},
                          [&](TraceSceneJob::Stopped) {
                            // Both this and the error below reset `scene_build`, so a build is
                            // answered once and not polled again. The message is a value of its
                            // own, so it outlives the reset.
                            render_progress_fail(progress, "the scene build stopped");
                            gpu.scene_build.reset();
                          },
                          [&](TraceSceneMessage message) {
                            gpu.scene_build.reset();
                            if (const auto* error = std::get_if<std::string>(&message)) {
                              render_progress_fail(progress, *error);
                            } else {
                              start_gpu_render(gpu, progress, std::get<BuiltTraceScene>(message));
                            }
                          }},
               gpu.scene_build->poll());
  }
  // While the scene is still building there is no render, so a stop asked for by then waits in
  // `stop_requested` until the render exists.
  if (!gpu.render || gpu.render->finished()) return;
  // Only the tracer's target comes down: the job still asked for its own, so that it reads as stopped.
  if (gpu.stop_requested) gpu.render->finish_early();
  // The first argument says whether a picture is due. With the last one at 1000 ms, a frame at
  // 1240 ms only traces and one at 1250 ms also asks for a picture.
  auto stepped = gpu.render->step(now_ms - gpu.last_image_ms >= kPreviewEveryMs, now_ms);
  if (!stepped) {
    // This takes the progress lock itself, so it has to come before the lock below; the mutex is
    // not recursive.
    render_progress_fail(progress, stepped.error());
    gpu.render.reset();
    return;
  }
  const std::lock_guard held(progress.lock);
  if (*stepped) {
    progress.image = *std::move(*stepped);
    gpu.last_image_ms = now_ms;
  }
  progress.samples = gpu.render->samples_done();
  progress.seconds = std::max(now_ms - gpu.start_ms, 0.0) / 1000;
  progress.finished = gpu.render->finished();
}

/// The job's numbers and newest picture, into the window.
void take_progress(RenderWindow& window) {
  // The lock covers just the hand-over. The picture goes into the texture after it is released, so
  // a worker that wants to publish does not wait for that.
  std::optional<RgbaImage> image;
  {
    RenderProgress& progress = *window.job->progress;
    const std::lock_guard held(progress.lock);
    // Emptying the slot means that each picture is taken once; a frame without a new one keeps the
    // last texture and image.
    image = std::exchange(progress.image, std::nullopt);
    window.samples = progress.samples;
    window.target = progress.target;
    window.seconds = progress.seconds;
    window.finished = progress.finished;
    // Copied only when there is one, so that an error the window got elsewhere, such as from a
    // failed lens command, is not wiped by a healthy job.
    if (progress.error) window.error = progress.error;
  }
  if (!image) return;
  // Four bytes for each pixel: a 640 × 360 picture must have 921600.
  QM_CHECK(image->pixels.size() == std::size_t{image->width} * image->height * 4);
  window.texture.replace(*image);
  window.last_image = std::move(image);
}

// A difference in either is enough. The job's own copies are compared, so a change made and undone
// in the camera does not count.
bool view_changed(const GuiApp& app, const RenderJob& job) {
  return app.session.revision != job.revision || !(app.session.model.camera == job.camera);
}

/// Forgets the threads that have ended.
void reap_threads(std::vector<RenderThread>& threads) {
  // Erasing an entry joins its thread. `ended` is the last thing a thread sets, so the join here
  // is short and does not hold up the frame.
  std::erase_if(threads, [](const RenderThread& t) { return t.ended->load(); });
}

// Runs on the job's side. The costly resolve and tone mapping come before the lock, and the
// repaint after it, so that the window's thread is not held up by either.
void publish(const TraceRender& render, const CpuRenderWork& work, double elapsed) {
  // Denoising is kept for the pass that reaches the target; the previews before it, and the last
  // picture of a cancelled job, stay as traced.
  const bool final_pass = render.samples_done >= render.settings.samples;
  const std::vector<float> pixels = resolve_accumulator(render, final_pass && render.settings.denoise);
  auto image = tonemap_to_rgba8(render.settings.width, render.settings.height, pixels, work.tone_map, work.exposure_ev);
  {
    const std::lock_guard held(work.progress->lock);
    if (image) {
      work.progress->image = *std::move(image);
    } else {
      work.progress->error = image.error();
    }
    work.progress->samples = render.samples_done;
    work.progress->seconds = elapsed;
  }
  if (work.repaint) work.repaint();
}

}  // namespace

// Takes the lock, so the caller must not hold it already. Setting `finished` together with the
// error lets the window see both in one frame.
void render_progress_fail(RenderProgress& progress, std::string text) {
  const std::lock_guard held(progress.lock);
  progress.error = std::move(text);
  progress.finished = true;
}

// Returns at once and may be called again. A worker reads the atomic flag; the plain
// `stop_requested` is for `step_gpu_job`, on the window's thread.
void RenderJob::stop() {
  cancel->store(true);
  if (auto* gpu = std::get_if<GpuRenderJob>(&kind)) gpu->stop_requested = true;
}

RenderWindow::~RenderWindow() {
  // Each thread is told to cancel before the first is joined, so they wind down side by side
  // instead of one after the other. `threads.clear()` then waits for them, including those of jobs
  // replaced long ago.
  if (job) job->stop();
  for (RenderThread& t : threads) t.cancel->store(true);
  threads.clear();
}

ImagePixels render_image_size(const RenderWindow& window, std::optional<kit::Rect> viewport, double pixels_per_point) {
  // A custom size comes before a preset, and a preset before the viewport; without a viewport this
  // default stands. Preset 2 reads entry 1 of the table, since choice 0 is the viewport.
  ImagePixels size{1280, 720};
  if (window.custom_size) {
    size = *window.custom_size;
  } else if (window.size_preset >= 1 && window.size_preset < kRenderSizeChoices) {
    size = kRenderSizePresets[window.size_preset - 1];
  } else if (viewport) {
    const double scale = std::max(pixels_per_point, 0.25);
    size = {viewport_side(viewport->width(), scale), viewport_side(viewport->height(), scale)};
  }
  // Each side is clamped on its own, so the shape can change: 8000 × 2000 becomes 4096 × 2000.
  return {std::clamp(size.width, kMinRenderSide, kMaxRenderSide),
          std::clamp(size.height, kMinRenderSide, kMaxRenderSide)};
}

Result<Json> spawn_render_job(GuiApp& app) {
  RenderWindow& window = app.state<RenderWindow>();
  if (window.job) window.job->stop();
  const ImagePixels size = render_image_size(window, app.viewport_rect, app.pixels_per_point);
  const RenderQuality& quality = kRenderQualities.at(window.quality);

  // A copy, so that the job keeps the view it started with while the user edits on. The lens, tone
  // map and exposure are copied out next because `environment` refers into this model, which is
  // moved away below.
  Model model = app.session.model;
  model.rendering.environment = sanitize_environment(model.rendering.environment);
  const Environment& environment = model.rendering.environment;
  const TraceLens lens = trace_lens(model.camera, environment.lens);
  const ToneMap tone_map = environment.tone_map;
  const float exposure_ev = environment.exposure_ev;

  // New objects for each job: a replaced thread may still be writing to the old ones, which its
  // shared pointers keep alive.
  auto progress = std::make_shared<RenderProgress>(quality.samples);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  window.samples = 0;
  window.target = quality.samples;
  window.start_ms = app.frame_ms;
  window.seconds = 0;
  window.finished = false;
  window.error.reset();

  RenderJob job{.kind = CpuRenderJob{},
                .revision = app.session.revision,
                .camera = app.session.model.camera,
                .progress = progress,
                .cancel = cancel};
  const auto answer = [&](std::string_view device) {
    return Json{{"width", size.width}, {"height", size.height}, {"samples", quality.samples}, {"device", device}};
  };
  // The choice is made once. A graphics card job that fails later ends with its error and does not
  // go over to the processor.
  if (window.use_gpu && gpu_device_usable(app)) {
    window.device = "gpu";
    GpuRenderJob gpu{.settings = {.width = size.width,
                                  .height = size.height,
                                  .exposure = exposure_factor(exposure_ev),
                                  .lens_radius = lens.radius,
                                  .focus_distance = lens.focus,
                                  .samples = quality.samples,
                                  .trace = {quality.max_bounces, kSampleClamp, 0},
                                  .denoise = window.denoise,
                                  .tone_map = tone_map},
                     .camera = model.camera,
                     .start_ms = app.frame_ms,
                     .last_image_ms = app.frame_ms};
    // The model is given away here; the job's camera was copied from it just above.
    gpu.scene_build = window.scenes.request(std::move(model), 0);
    job.kind = std::move(gpu);
    job.announced = tr_args("render.rendering_gpu", {{"width", size.width}, {"height", size.height}});
    set_status_quiet(app, job.announced);
    window.job = std::move(job);
    return answer(window.device);
  }

  window.device = "cpu";
  // Copied first because `work` moves the model in its first initializer, before the camera's is
  // evaluated.
  const Camera camera = model.camera;
  CpuRenderWork work{.model = std::move(model),
                     .camera = camera,
                     .settings = {.focus_distance = lens.focus,
                                  .seed = 0,
                                  .width = size.width,
                                  .height = size.height,
                                  .samples = quality.samples,
                                  .max_bounces = quality.max_bounces,
                                  .clamp = kSampleClamp,
                                  .aperture = lens.radius,
                                  .denoise = window.denoise},
                     .tone_map = tone_map,
                     .exposure_ev = exposure_ev,
                     .progress = progress,
                     .cancel = cancel,
                     .repaint = app.wake,
                     .scene_gate = window.cpu_scene_gate};
  // Done before each new thread, so that Live restarts do not pile up ended ones.
  reap_threads(window.threads);
  auto ended = std::make_shared<std::atomic<bool>>(false);
  try {
    std::jthread thread = start_worker("quillmere-render", [work = std::move(work), ended]() mutable {
      render_window_worker(std::move(work));
      // Must stay the last statement, since `reap_threads` joins on the strength of it.
      ended->store(true);
    });
    window.threads.push_back({std::move(thread), cancel, ended});
  } catch (const std::system_error& error) {
    return fail(fmt::format("could not start the render: {}", error.what()));
  }
  job.announced = tr_args("render.rendering", {{"width", size.width}, {"height", size.height}});
  set_status_quiet(app, job.announced);
  window.job = std::move(job);
  return answer(window.device);
}

void render_window_poll(GuiApp& app, kit::Context& context) {
  RenderWindow& window = app.state<RenderWindow>();
  if (!window.job) return;
  // Closing the window stops its job, which still runs to its end here so that callers see it end.
  if (!window.open && !window.finished) window.job->stop();
  // Points into `window.job`, so it goes stale once a Live restart below replaces the job; its
  // uses come before that.
  auto* gpu = std::get_if<GpuRenderJob>(&window.job->kind);
  if (gpu) step_gpu_job(*gpu, *window.job->progress, app.frame_ms);
  // Remembered so that the status message is cleared in the one frame where the job ends, and only
  // if no other message has taken its place.
  const bool was_finished = window.finished;
  take_progress(window);
  // "Rendering…" would still stand for a while after the job.
  if (window.finished && !was_finished && app.status && app.status->text == window.job->announced) app.status.reset();
  // A graphics card job moves on only when a frame is drawn, so it asks for the next one; a
  // processor job wakes the window itself.
  if (gpu && !window.finished) context.request_repaint();
  if (window.open && window.live && view_changed(app, *window.job)) {
    // With a job started at 1000 ms, a change seen at 1120 ms asks for another look 50 ms later,
    // and the restart comes with the first frame at 1200 ms or after.
    if (app.frame_ms - window.start_ms >= kLiveSpacingMs) {
      (void)spawn_render_job(app);
    } else {
      context.request_repaint(kLiveRecheckSeconds);
    }
  }
}

void render_job_run(CpuRenderWork work) {
  const auto fail_job = [&](const TraceError& error) { render_progress_fail(*work.progress, fmt_trace_error(error)); };
  // Three outcomes: empty when cancelled before the build, an error when the build failed, else
  // the scene.
  std::optional<Result<TraceScene, TraceError>> scene;
  {
    // Owns nothing when there is no gate. The block ends before tracing, so the next job can build
    // its scene while this one traces.
    std::unique_lock<std::mutex> gate;
    if (work.scene_gate) gate = std::unique_lock(*work.scene_gate);
    // A job that was replaced while it waited for its turn builds nothing.
    if (!work.cancel->load())
      scene = trace_scene_from_model(work.model, TraceSceneOptions{.turbidity = 2.5f, .ground = true});
  }
  // Tracing needs the scene, camera and settings but not the model, so its data is let go for the
  // long part.
  work.model = Model{};
  if (!scene) {
    const std::lock_guard held(work.progress->lock);
    // A cancel is no failure: the job ends without an error text.
    work.progress->finished = true;
    return;
  }
  if (!*scene) return fail_job(scene->error());
  auto started = trace_render_start(std::make_shared<const TraceScene>(**std::move(scene)), work.camera, work.settings);
  if (!started) return fail_job(started.error());
  TraceRender& render = *started;

  const auto start = std::chrono::steady_clock::now();
  const auto seconds_since_start = [&] {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  };
  // Below zero by more than the spacing, so the first pass is published however early it comes: 0
  // − (−1) is at least 0.25.
  double last_publication = -1;
  // The threads go on with the next pass while one publishes the pass before.
  trace_next_passes(render, render.settings.samples, *work.cancel, [&](const TraceRender& traced) {
    const double elapsed = seconds_since_start();
    const std::uint32_t done = traced.samples_done;
    if (done < kAlwaysPublishedPasses || done >= traced.settings.samples ||
        elapsed - last_publication >= kPublishEverySeconds) {
      publish(traced, work, elapsed);
      last_publication = elapsed;
    }
    return true;
  });
  // The last pass may have gone unpublished after a cancel, so the count and time are set once
  // more. `finished` comes after every publication, so a window that sees it can take the newest
  // picture too.
  const std::lock_guard held(work.progress->lock);
  work.progress->samples = render.samples_done;
  work.progress->seconds = seconds_since_start();
  work.progress->finished = true;
}

void render_window_worker(CpuRenderWork work) {
  // Kept aside because `work` is moved into the run, and both are still needed after a fault.
  const std::shared_ptr<RenderProgress> progress = work.progress;
  const std::function<void()> repaint = work.repaint;
  try {
    render_job_run(std::move(work));
  } catch (const std::exception& fault) {
    // An exception that left the thread's function would end the whole program.
    log_error("quillmere_ui::render", "the render stopped: {}", fault.what());
    render_progress_fail(*progress, "the renderer stopped unexpectedly");
  }
  // Covers the endings that publish nothing, such as a failure or a cancel, so the window still
  // learns of them.
  if (repaint) repaint();
}

}  // namespace qm::ui
