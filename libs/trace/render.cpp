#include "trace/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <new>
#include <numeric>
#include <utility>

#include "base/parallel.h"
#include "render/camera/lens.h"
#include "render/camera/view.h"
#include "trace/bsdf.h"
#include "trace/constants.h"

namespace qm {
namespace {

using Clock = std::chrono::steady_clock;

Vec3f to_f(const Vec3& v) { return to_vec3f(v); }

bool finite(Vec3f v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

double seconds_since(Clock::time_point start) {
  const auto elapsed = Clock::now() - start;
  return elapsed.count() < 0 ? 0.0 : std::chrono::duration<double>(elapsed).count();
}

/// The rows from the one that took longest to the quickest, rows that took as long from the top down. A row under a
/// glass sphere can cost sixteen rows of sky, and a few such rows taken up last keep every other thread waiting.
std::vector<std::size_t> costliest_rows_first(const std::vector<float>& row_seconds) {
  std::vector<std::size_t> order(row_seconds.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, std::greater{}, [&](std::size_t row) { return row_seconds[row]; });
  return order;
}

/// The most memory that the rows traced ahead of their pass may hold, and the fewest rows it lets through. A thread
/// can lose its core for several passes of a small image: at 640 pixels a row, this is eight passes of 360 rows.
constexpr std::size_t kAheadBytes = std::size_t{64} << 20;
constexpr std::size_t kFewestRowsAhead = 16;

/// Passes one after another on the pool's threads, where a thread that finds no row left in the pass takes up a row
/// of the next while the last rows of this one finish, and of the one after that when the next is handed out too: a
/// thread taken off its core while it holds a row, even for longer than a pass takes, then keeps the others busy
/// rather than waiting. Each pixel still takes its samples in pass order. A row of a later pass that is done before
/// the passes before it have ended, and the caller has seen them and chosen to go on, is kept beside the image until
/// then; beyond `kAheadBytes` of rows handed out ahead, threads wait.
class OverlappedPasses {
 public:
  OverlappedPasses(TraceRender& render, std::uint32_t passes, const std::atomic<bool>& cancel,
                   FunctionRef<bool(const TraceRender&)> after_pass)
      : render_(render),
        cancel_(cancel),
        after_pass_(after_pass),
        height_(render.settings.height),
        current_(render.pass_index),
        handing_(current_),
        end_(current_ + passes),
        ahead_limit_(std::max(kFewestRowsAhead, kAheadBytes / (sizeof(PathOut) * render.settings.width))) {}

  /// One thread's share: rows until none is left, the passes are done or stopped.
  void work() {
    try {
      while (std::optional<Row> row = take()) {
        const Clock::time_point begun = Clock::now();
        if (row->samples.empty()) {
          PixelAccumulator* pixels = render_.pixels.data() + std::size_t{row->y} * render_.settings.width;
          render_.row_tracer(render_, row->pass, row->y, {.sums = pixels});
          added(row->y, seconds_since(begun), {});
        } else {
          render_.row_tracer(render_, row->pass, row->y, {.samples = row->samples.data()});
          traced_ahead(*std::move(row), seconds_since(begun));
        }
      }
    } catch (...) {
      const std::lock_guard held(lock_);
      stopped_ = true;
      wake_.notify_all();
      throw;
    }
  }

  /// Once every thread's share has returned: sets the pass index and says whether the last pass begun was completed.
  bool finish() {
    render_.pass_index = current_ + 1;
    return added_ == height_;
  }

 private:
  struct Row {
    std::uint32_t y = 0, pass = 0;
    std::vector<PathOut> samples;  ///< Sized for a row traced ahead of its pass, empty for one traced into the image.
  };

  /// The next row to trace, or none when there is none to take: the passes are handed out, stopped or cancelled.
  std::optional<Row> take() {
    std::unique_lock held(lock_);
    for (;;) {
      if (stopped_ || cancelled_ || handing_ == end_) return std::nullopt;
      if (cancel_.load(std::memory_order_relaxed)) {
        cancelled_ = true;
        return std::nullopt;
      }
      const bool ahead = handing_ != current_;
      if (ahead && rows_ahead() >= ahead_limit_) {
        wake_.wait(held);
        continue;
      }
      if (next_row_ == 0) order_ = costliest_rows_first(render_.row_seconds);
      Row row{static_cast<std::uint32_t>(order_[next_row_]), handing_, {}};
      if (ahead && !spare_.empty()) {
        row.samples = std::move(spare_.back());
        spare_.pop_back();
      }
      if (++next_row_ == height_) {
        ++handing_;
        next_row_ = 0;
      }
      held.unlock();
      if (ahead) row.samples.resize(render_.settings.width);
      return row;
    }
  }

  void add_row(const Row& row) {
    PixelAccumulator* pixels = render_.pixels.data() + std::size_t{row.y} * render_.settings.width;
    for (std::size_t x = 0; x < row.samples.size(); ++x) pixels[x].add(row.samples[x]);
  }

  /// Rows of the passes after the current one that have been handed out, whether still traced or kept aside.
  std::size_t rows_ahead() const {
    return handing_ == current_ ? 0 : std::size_t{handing_ - current_ - 1} * height_ + next_row_;
  }

  /// A row of a pass after the current one when it was taken: into the image if that pass has begun since, else
  /// kept aside until it begins, or dropped when it never will.
  void traced_ahead(Row row, double seconds) {
    {
      const std::lock_guard held(lock_);
      if (row.pass != current_) {
        if (stopped_) {
          spare_.push_back(std::move(row.samples));
        } else {
          waiting_.push_back({std::move(row), seconds});
        }
        return;
      }
    }
    add_row(row);
    added(row.y, seconds, std::move(row.samples));
  }

  /// Counts a row of the current pass that is in the image, and ends the pass with its last row.
  void added(std::uint32_t y, double seconds, std::vector<PathOut> samples) {
    {
      const std::lock_guard held(lock_);
      render_.row_seconds[y] = static_cast<float>(seconds);
      if (!samples.empty()) spare_.push_back(std::move(samples));
      if (++added_ < height_) return;
    }
    end_passes();
  }

  /// Called by the thread that completed the current pass, without the lock: counts it, shows it to the caller and
  /// begins the next, whose rows kept aside go into the image; when they complete it too, again. Rows of the passes
  /// after it stay aside.
  void end_passes() {
    for (;;) {
      ++render_.samples_done;
      render_.pass_index = current_ + 1;
      const bool go_on = after_pass_(render_) && current_ + 1 < end_;
      std::vector<std::pair<Row, double>> waiting;
      {
        const std::lock_guard held(lock_);
        wake_.notify_all();
        if (!go_on || stopped_) {
          stopped_ = true;
          return;
        }
        ++current_;
        added_ = 0;
        const auto begun =
            std::ranges::stable_partition(waiting_, [&](const auto& kept) { return kept.first.pass != current_; });
        // With no row of the new pass traced yet, every row comes through `added`, and the thread that adds its
        // last ends it: counting here too would end it twice.
        if (begun.empty()) return;
        waiting.assign(std::make_move_iterator(begun.begin()), std::make_move_iterator(begun.end()));
        waiting_.erase(begun.begin(), begun.end());
      }
      for (const auto& [row, seconds] : waiting) add_row(row);
      const std::lock_guard held(lock_);
      for (auto& [row, seconds] : waiting) {
        render_.row_seconds[row.y] = static_cast<float>(seconds);
        spare_.push_back(std::move(row.samples));
      }
      added_ += static_cast<std::uint32_t>(waiting.size());
      if (added_ < height_) return;
    }
  }

  TraceRender& render_;
  const std::atomic<bool>& cancel_;
  FunctionRef<bool(const TraceRender&)> after_pass_;
  const std::uint32_t height_;

  std::mutex lock_;
  std::condition_variable wake_;  ///< For threads that wait for a pass to begin, or the passes to stop.
  std::uint32_t current_;         ///< The pass whose rows go into the image.
  std::uint32_t added_ = 0;       ///< Rows of the current pass in the image.
  std::uint32_t handing_;         ///< The pass whose rows are handed out: the current one or a later one.
  const std::uint32_t end_;
  std::size_t next_row_ = 0;        ///< In `order_`.
  std::vector<std::size_t> order_;  ///< The rows of `handing_`, in the order they are handed out.
  const std::size_t ahead_limit_;
  /// Rows of later passes traced before their pass began, with their seconds.
  std::vector<std::pair<Row, double>> waiting_;
  std::vector<std::vector<PathOut>> spare_;
  bool stopped_ = false;    ///< By the caller, or a failure.
  bool cancelled_ = false;  ///< No rows handed out since the cancel flag was seen.
};

}  // namespace

trace_detail::RowTracer* trace_detail::row_tracer_for_processor() {
#if defined(QM_TRACE_WIDE_ROWS)
  static const bool wide = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("x86-64-v3") != 0;
  }();
  if (wide) return &trace_row_wide;
#endif
  return &trace_row_any;
}

GpuCamera fit_trace_camera(const Camera& camera, std::uint32_t width, std::uint32_t height, Vec3f bounds_min,
                           Vec3f bounds_max, float aperture, std::optional<float> focus_distance) {
  Aabb extent;
  if (finite(bounds_min) && finite(bounds_max) && !(bounds_min == bounds_max)) {
    extent.add(to_vec3(bounds_min));
    extent.add(to_vec3(bounds_max));
  }
  const Projector view(ViewParams{extent, camera, std::max(width, 1u), std::max(height, 1u)});
  const CameraFrame& frame = view.frame;
  const double w = view.width, h = view.height, a = w / h;
  GpuCamera g;
  g.eye = to_f(frame.eye);
  g.forward = to_f(frame.forward);
  g.right = to_f(frame.right);
  g.up = to_f(frame.up);
  g.perspective = view.perspective;
  if (view.perspective) {
    const double t = view.half_height, s = view.shift;
    g.base = to_f(frame.forward - frame.right * (a * t) + frame.up * ((1 - s) * t));
    g.dx = to_f(frame.right * (2 * a * t / w));
    g.dy = to_f(frame.up * (-2 * t / h));
    g.aperture = aperture;
  } else {
    const double hh = view.half_height, ww = a * hh;
    g.base = to_f(frame.eye + frame.forward * view.depths.near - frame.right * ww + frame.up * hh);
    g.dx = to_f(frame.right * (2 * ww / w));
    g.dy = to_f(frame.up * (-2 * hh / h));
    g.aperture = 0;
  }
  double focus = focus_distance ? double{*focus_distance} : dot(view.camera.target - frame.eye, frame.forward);
  if (!std::isfinite(focus) || !(focus > 0)) focus = 1;
  g.focus_distance = static_cast<float>(focus);
  return g;
}

TraceLens trace_lens(const Camera& camera, const Lens& lens) {
  const std::optional<ThinLens> thin = thin_lens_params(camera, lens);
  if (!thin) return {};
  const double radius = std::isfinite(thin->aperture_radius)
                            ? std::clamp(thin->aperture_radius, 0.0, static_cast<double>(trace::kMaxAperture))
                            : 0;
  const auto focus = static_cast<float>(thin->focus_distance);
  return {static_cast<float>(radius), std::isfinite(focus) && focus > 0 ? std::optional(focus) : std::nullopt};
}

GpuCamera gpu_camera_for_size(const Camera& camera, std::uint32_t width, std::uint32_t height, Vec3f bounds_min,
                              Vec3f bounds_max, float aperture, std::optional<float> focus_distance) {
  aperture = std::isfinite(aperture) ? std::clamp(aperture, 0.0f, trace::kMaxAperture) : 0.0f;
  if (focus_distance && !(std::isfinite(*focus_distance) && *focus_distance > 0)) focus_distance.reset();
  return fit_trace_camera(camera, width, height, bounds_min, bounds_max, aperture, focus_distance);
}

Result<TraceRender, TraceError> trace_render_start(SharedTraceScene scene, const Camera& camera,
                                                   const TraceSettings& settings) {
  QM_TRY(check_trace_size(settings.width, settings.height));
  TraceRender render;
  render.settings = sanitize_trace_settings(settings);
  try {
    render.pixels.resize(std::size_t{settings.width} * settings.height);
    render.row_seconds.resize(settings.height);
  } catch (const std::bad_alloc&) {
    return fail(trace_errors::OutOfMemory{});
  }
  render.camera = fit_trace_camera(camera, settings.width, settings.height, scene->bounds_min, scene->bounds_max,
                                   render.settings.aperture, render.settings.focus_distance);
  render.integrator = {render.settings.max_bounces, render.settings.clamp, render.settings.strategy};
  render.scene = std::move(scene);
  render.row_tracer = trace_detail::row_tracer_for_processor();
  build_energy_tables();
  return render;
}

bool trace_next_passes(TraceRender& render, std::uint32_t passes, const std::atomic<bool>& cancel,
                       FunctionRef<bool(const TraceRender&)> after_pass) {
  passes = std::min(passes, render.settings.samples - std::min(render.samples_done, render.settings.samples));
  if (passes == 0) return true;
  OverlappedPasses run(render, passes, cancel, after_pass);
  parallel_workers([&] { run.work(); });
  return run.finish();
}

bool trace_next_pass(TraceRender& render, const std::atomic<bool>& cancel) {
  return trace_next_passes(render, 1, cancel, [](const TraceRender&) { return true; });
}

TraceGuides trace_guides(const TraceRender& render) {
  const std::size_t n = render.pixels.size();
  TraceGuides guides{std::vector<float>(3 * n), std::vector<float>(3 * n), std::vector<float>(n)};
  parallel_runs(n, std::max<std::size_t>(render.settings.width, 1), [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      const PixelAccumulator& a = render.pixels[p];
      LinearRgb albedo = LinearRgb::grey(1);
      Vec3f normal{};
      float variance = 0;
      if (a.weight > 0) {
        albedo = a.albedo / a.weight;
        normal = unit_or(a.normal * (1 / a.weight), {});
        const float l = luminance(a.color / a.weight);
        variance = std::max(a.luminance_squared / a.weight - l * l, 0.0f) / a.weight;
      }
      guides.albedo[3 * p] = albedo.r;
      guides.albedo[3 * p + 1] = albedo.g;
      guides.albedo[3 * p + 2] = albedo.b;
      guides.normals[3 * p] = normal.x;
      guides.normals[3 * p + 1] = normal.y;
      guides.normals[3 * p + 2] = normal.z;
      guides.variance[p] = variance;
    }
  });
  return guides;
}

std::vector<float> resolve_accumulator(const TraceRender& render, bool denoise) {
  const std::size_t n = render.pixels.size();
  std::vector<float> colour(3 * n);
  parallel_runs(n, std::max<std::size_t>(render.settings.width, 1), [&](std::size_t begin, std::size_t end) {
    for (std::size_t p = begin; p < end; ++p) {
      const PixelAccumulator& a = render.pixels[p];
      if (!(a.weight > 0)) continue;
      const LinearRgb c = a.color / a.weight;
      colour[3 * p] = c.r;
      colour[3 * p + 1] = c.g;
      colour[3 * p + 2] = c.b;
    }
  });
  if (!denoise) return colour;
  return denoise_atrous(render.settings.width, render.settings.height, colour, trace_guides(render));
}

Result<FinishedRender, TraceError> trace_run(SharedTraceScene scene, const Camera& camera,
                                             const TraceSettings& settings, const std::atomic<bool>& cancel,
                                             FunctionRef<void(const TraceProgress&)> progress) {
  const Clock::time_point start = Clock::now();
  TraceRender render = QM_TRY(trace_render_start(std::move(scene), camera, settings));
  const TraceSettings& s = render.settings;
  FinishedRender finished;
  const bool completed = trace_next_passes(render, s.samples, cancel, [&](const TraceRender& traced) {
    const double elapsed = seconds_since(start);
    const double left = static_cast<double>(s.samples - traced.samples_done);
    progress({elapsed, left * elapsed / std::max(traced.samples_done, 1u), traced.samples_done, s.samples});
    return !(s.time_limit && elapsed >= *s.time_limit);
  });
  finished.stopped = !completed || render.samples_done < s.samples;
  // The guides that the denoiser steers by are the albedo and normals handed back too: found once for both.
  TraceGuides guides = trace_guides(render);
  finished.pixels = resolve_accumulator(render, false);
  if (s.denoise) finished.pixels = denoise_atrous(s.width, s.height, finished.pixels, guides);
  finished.albedo = std::move(guides.albedo);
  finished.normals = std::move(guides.normals);
  finished.width = s.width;
  finished.height = s.height;
  finished.samples = render.samples_done;
  finished.denoised = s.denoise;
  finished.seconds = seconds_since(start);
  return finished;
}

}  // namespace qm
