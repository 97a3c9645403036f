/*
 * Times the renderer with Google Benchmark: drawing a large town mesh and a stack of thin slats,
 * building a sky light, and rebuilding the realistic environment after an exposure change. Meshes,
 * models and options are prepared ahead of the timing loop, so their cost stays out of the
 * results. The town and sun benchmarks get their thread count from `on_one_and_eight_threads`, and
 * `time_on_threads` reads it back as the first argument.
 */
#include <memory>

#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "model/core/model.h"
#include "render/camera/fitting.h"
#include "render/light/ground_patchwork.h"
#include "render/raster/draw_view.h"
#include "render/realistic_scene.h"
#include "render/tests/fixtures/meshes.h"

namespace qm {
namespace {

/// Runs `work` on as many threads as the benchmark's argument says.
void time_on_threads(benchmark::State& state, FunctionRef<void()> work) {
  with_threads(static_cast<int>(state.range(0)), [&] {
    for (auto _ : state) work();
  });
}

// Wall time is what more threads shorten, so it drives the timing; process CPU time adds up the
// work of all threads, where the main thread's alone would miss the workers.
void on_one_and_eight_threads(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgName("threads")->Arg(1)->Arg(8)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);
}

/// 200,000 triangles and as many edges, with shadows, at 1600 x 1000 antialiased.
void draw_town(benchmark::State& state, DrawMode mode) {
  const RenderMesh mesh = town_mesh(130);
  ViewParams view{mesh.bounds, {}, 1600, 1000};
  view.camera = fit_camera_to_box(view, mesh.bounds);
  Model model;
  model.rendering.shadows.enabled = true;
  DrawOptions options = view_draw_options(model);
  options.mode = mode;
  options.antialias = true;
  options.realistic_scene = std::make_shared<RealisticScene>(prepare_realistic_scene(model, {}));
  time_on_threads(state, [&] { benchmark::DoNotOptimize(draw_view(mesh, view, options)); });
}
BENCHMARK_CAPTURE(draw_town, shaded_with_shadows, DrawMode::Shaded)->Apply(on_one_and_eight_threads);
BENCHMARK_CAPTURE(draw_town, realistic, DrawMode::Realistic)->Apply(on_one_and_eight_threads);

/// The same 1,000 thin slats cost the same upright as aslant, where their boxes are hundreds of times larger.
void draw_slats(benchmark::State& state, double lean) {
  RenderMesh mesh;
  for (int i = 0; i < 1000; ++i) {
    const double x = i * 0.02;
    // Slats are 0.1 wide but only 0.02 apart, so neighbours overlap. A lean of 79 widens each
    // one's box from 0.1 to 79.1 while its area stays the same.
    add_mesh_quad(mesh, {{{x, 0, 0}, {x + 0.1, 0, 0}, {x + lean + 0.1, 100, 0}, {x + lean, 100, 0}}}, {200, 0, 0});
  }
  ViewParams view = plan_view();
  view.width = view.height = 1000;
  with_threads(1, [&] {
    for (auto _ : state) benchmark::DoNotOptimize(draw_view(mesh, view, {}));
  });
}
BENCHMARK_CAPTURE(draw_slats, upright, 0)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(draw_slats, aslant, 79)->Unit(benchmark::kMillisecond);

void move_the_sun(benchmark::State& state) {
  time_on_threads(state, [] {
    benchmark::DoNotOptimize(build_sky_light({.sun_direction = {0.6f, 0, 0.8f}, .ground_albedo = kGrassAlbedo}));
  });
}
BENCHMARK(move_the_sun)->Apply(on_one_and_eight_threads);

void change_the_exposure(benchmark::State& state) {
  Model model;
  // One untimed build keeps first-call work out of the loop.
  build_realistic_environment(model, sky_light_cached(sky_cache_key(model)));
  for (auto _ : state) {
    // Alternates between two values, such as 0 and 1.
    model.rendering.environment.exposure_ev = 1 - model.rendering.environment.exposure_ev;
    benchmark::DoNotOptimize(build_realistic_environment(model, sky_light_cached(sky_cache_key(model))));
  }
}
BENCHMARK(change_the_exposure)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
