#include "trace/render.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <functional>
#include <new>
#include <numeric>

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

void add_sample(PixelAccumulator& a, const PathOut& out) {
  a.color += out.color;
  const float l = luminance(out.color);
  a.luminance_squared += l * l;
  a.albedo += out.albedo;
  a.normal = a.normal + out.normal;
  a.weight += 1;
}

}  // namespace

GpuCamera::Ray GpuCamera::ray_lens(float x, float y, float u, float v) const {
  const Vec3f p = base + dx * x + dy * y;
  Ray ray;
  if (!perspective) {
    ray = {p, forward};
  } else if (aperture <= 0) {
    ray = {eye, unit_or(p, forward)};
  } else {
    const Vec3f focal = eye + p * focus_distance;
    const Vec3f disk = concentric_disk(u, v);
    ray.origin = eye + right * (disk.x * aperture) + up * (disk.y * aperture);
    ray.direction = focal - ray.origin;
  }
  ray.direction = unit_or(ray.direction, forward);
  return ray;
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
  return render;
}

bool trace_next_pass(TraceRender& render, const std::atomic<bool>& cancel) {
  if (render.samples_done >= render.settings.samples) return true;
  const std::uint32_t width = render.settings.width, pass = render.pass_index;
  std::atomic<bool> cancelled = false;
  parallel_for_in_order(costliest_rows_first(render.row_seconds), [&](std::size_t y) {
    if (cancel.load(std::memory_order_relaxed)) {
      cancelled.store(true, std::memory_order_relaxed);
      return;
    }
    const Clock::time_point begun = Clock::now();
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::size_t index = y * width + x;
      Pcg32 random = pixel_sequence(render.settings.seed, pass, index);
      const float u1 = random.uniform(), u2 = random.uniform(), u3 = random.uniform(), u4 = random.uniform();
      const GpuCamera::Ray ray = render.camera.ray_lens(static_cast<float>(x) + u1, static_cast<float>(y) + u2, u3, u4);
      add_sample(render.pixels[index], trace_path(*render.scene, ray.origin, ray.direction, random, render.integrator));
    }
    render.row_seconds[y] = static_cast<float>(seconds_since(begun));
  });
  ++render.pass_index;
  if (cancelled.load()) return false;
  ++render.samples_done;
  return true;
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
  while (render.samples_done < s.samples) {
    if (!trace_next_pass(render, cancel)) {
      finished.stopped = true;
      break;
    }
    const double elapsed = seconds_since(start);
    const double left = static_cast<double>(s.samples - render.samples_done);
    progress({elapsed, left * elapsed / std::max(render.samples_done, 1u), render.samples_done, s.samples});
    if (s.time_limit && elapsed >= *s.time_limit) {
      finished.stopped = render.samples_done < s.samples;
      break;
    }
  }
  finished.pixels = resolve_accumulator(render, s.denoise);
  TraceGuides guides = trace_guides(render);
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
