#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/function_ref.h"
#include "base/result.h"
#include "color/linear_rgb.h"
#include "geom/vec3f.h"
#include "model/view/camera.h"
#include "model/view/rendering.h"
#include "trace/denoise.h"
#include "trace/integrator.h"
#include "trace/row.h"
#include "trace/scene.h"
#include "trace/shade.h"

// A path-traced image made progressively: each pass adds one sample to every pixel, its rows shared out over the
// cores, until the samples are done, the time is up or the caller cancels. The same settings and seed give the same
// bits on any number of threads.
namespace qm {

/// The rays of a camera for one image size. The image position (x, y), from the top-left corner with y down, maps to
/// `base + dx x + dy y`: a direction in perspective, a point on the viewing plane in a parallel view.
struct GpuCamera {
  Vec3f eye, base, dx, dy, forward, right, up;
  float aperture = 0;  ///< The lens radius in inches; 0 without depth of field.
  float focus_distance = 1;
  bool perspective = true;

  struct Ray {
    Vec3f origin, direction;  ///< The direction is of unit length.
  };
  /// The ray through an image position, from a place on the lens given by (u, v) in [0, 1)².
  Ray ray_lens(float x, float y, float u, float v) const;
};

/// What the lens of a camera asks of a render: a radius in inches within 0..`kMaxAperture` (0 for one that is not
/// finite), and a focus distance only with depth of field and when it is finite and above 0.
struct TraceLens {
  float radius = 0;
  std::optional<float> focus;
  bool operator==(const TraceLens&) const = default;
};

TraceLens trace_lens(const Camera& camera, const Lens& lens);

/// The camera fitted to the image and the scene's box; aperture and focus distance already sanitised.
GpuCamera fit_trace_camera(const Camera& camera, std::uint32_t width, std::uint32_t height, Vec3f bounds_min,
                           Vec3f bounds_max, float aperture, std::optional<float> focus_distance);

/// The same from raw lens values.
GpuCamera gpu_camera_for_size(const Camera& camera, std::uint32_t width, std::uint32_t height, Vec3f bounds_min,
                              Vec3f bounds_max, float aperture, std::optional<float> focus_distance);

/// The sums of one pixel's samples.
struct PixelAccumulator {
  LinearRgb color{};
  float luminance_squared = 0;
  LinearRgb albedo{};
  Vec3f normal{};
  float weight = 0;  ///< Samples taken.

  void add(const PathOut& sample) {
    color += sample.color;
    const float l = luminance(sample.color);
    luminance_squared += l * l;
    albedo += sample.albedo;
    normal = normal + sample.normal;
    weight += 1;
  }
};

struct TraceRender {
  TraceSettings settings;  ///< Sanitised.
  std::vector<PixelAccumulator> pixels;
  /// Seconds that each row took when it was last traced; the next pass hands out the costliest rows first.
  std::vector<float> row_seconds;
  GpuCamera camera;
  SharedTraceScene scene;
  IntegratorOptions integrator;
  std::uint32_t samples_done = 0;
  std::uint32_t pass_index = 0;  ///< Passes started, cancelled ones too.
  /// The code that traces a row, made for this processor.
  trace_detail::RowTracer* row_tracer = &trace_detail::trace_row_any;
};

Result<TraceRender, TraceError> trace_render_start(SharedTraceScene scene, const Camera& camera,
                                                   const TraceSettings& settings);

/// Adds one sample to every pixel; false when `cancel` stopped the pass, whose unfinished rows then take none.
bool trace_next_pass(TraceRender& render, const std::atomic<bool>& cancel);

/// Adds up to `passes` samples to every pixel, short of the target, as that many `trace_next_pass` calls would, bit
/// for bit, but with no thread waiting at the end of a pass: one that finds no row left starts on the next pass, or on
/// the one after when that is handed out too. After each completed pass, `after_pass` sees the image as that pass left
/// it (on one of the pool's threads, while the later passes' rows are kept aside) and says whether to go on. False when
/// `cancel` stopped a pass.
bool trace_next_passes(TraceRender& render, std::uint32_t passes, const std::atomic<bool>& cancel,
                       FunctionRef<bool(const TraceRender&)> after_pass);

/// The mean colour of each pixel, three floats a pixel, denoised on request.
std::vector<float> resolve_accumulator(const TraceRender& render, bool denoise);

TraceGuides trace_guides(const TraceRender& render);

struct TraceProgress {
  std::optional<double> elapsed;    ///< Seconds.
  std::optional<double> remaining;  ///< An estimate, in seconds.
  std::uint32_t samples_done = 0;
  std::uint32_t samples = 0;
};

struct FinishedRender {
  double seconds = 0;
  std::vector<float> pixels;   ///< Linear RGB, row by row from the top.
  std::vector<float> albedo;   ///< Three floats a pixel.
  std::vector<float> normals;  ///< Three floats a pixel, unit or zero.
  std::uint32_t width = 0, height = 0;
  std::uint32_t samples = 0;  ///< Taken per pixel.
  bool denoised = false;
  bool stopped = false;  ///< Fewer samples than asked, by the time limit or a cancel.
};

/// Runs a render to its end.
Result<FinishedRender, TraceError> trace_run(SharedTraceScene scene, const Camera& camera,
                                             const TraceSettings& settings, const std::atomic<bool>& cancel,
                                             FunctionRef<void(const TraceProgress&)> progress);

}  // namespace qm
