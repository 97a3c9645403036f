#include <atomic>

#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "trace/render.h"
#include "trace/tests/fixtures/trace_scenes.h"

namespace qm {
namespace {

/// A floor with spheres of diffuse, metal and glass under a lamp and a sky.
SharedTraceScene showroom() {
  SceneBuilder builder;
  builder.quad({-500, -500, 0}, {500, -500, 0}, {500, 500, 0}, {-500, 500, 0},
               builder.material(diffuse_material(0.5f)));
  TraceMaterial metal = plain_trace_material(LinearRgb::grey(0.9f), 1, 0.3f);
  metal.metallic = 1;
  TraceMaterial glass = plain_trace_material(LinearRgb::grey(1), 1, 0);
  glass.transmission = 1;
  builder.sphere({-60, 0, 30}, 30, builder.material(diffuse_material(0.7f)));
  builder.sphere({0, 0, 30}, 30, builder.material(metal));
  builder.sphere({60, 0, 30}, 30, builder.material(glass), kTriGlass);
  builder.quad({-50, -50, 200}, {-50, 50, 200}, {50, 50, 200}, {50, -50, 200},
               builder.material(emitter_material(LinearRgb::grey(8))));
  builder.uniform_environment({0.3f, 0.4f, 0.6f});
  builder.sun({0.5f, -0.3f, 0.8f}, LinearRgb::grey(5e4f));
  return builder.finish();
}

/// Passes over the image, one call at a time as the render window and the preview make them (passes 1), or several in
/// one call as a photo render does: 8 threads should take a seventh of the time of 1, and 4 times the pixels at most
/// 4.4 times as long. The image is large enough that a pass on 8 threads lasts more than ten of the system's time
/// slices of a few milliseconds: at the end of a pass made alone, one thread taken off its core while it holds a row
/// keeps the other seven waiting, and in a pass of a few slices that decides the figure. Passes made in one call do
/// not wait so, but at the end of the call. The processor time is the whole program's, so that a run whose eight
/// threads were not all on their cores shows it: less than eight times the wall time.
void trace_passes(benchmark::State& state) {
  const SharedTraceScene scene = showroom();
  Camera camera;
  camera.eye = {0, -250, 120};
  camera.target = {0, 0, 30};
  const auto side = static_cast<std::uint32_t>(state.range(0));
  const auto passes = static_cast<std::uint32_t>(state.range(2));
  TraceSettings settings{.width = 2 * side, .height = side, .samples = 1'000'000, .max_bounces = 8};
  TraceRender render = trace_render_start(scene, camera, settings).value();
  const std::atomic<bool> cancel = false;
  with_threads(static_cast<int>(state.range(1)), [&] {
    // A first pass untimed: it brings the pool's threads into the work area of this case, and it times the rows, so
    // that every timed pass hands them out costliest first.
    trace_next_pass(render, cancel);
    for (auto _ : state) {
      if (passes == 1) {
        trace_next_pass(render, cancel);
      } else {
        trace_next_passes(render, passes, cancel, [](const TraceRender&) { return true; });
      }
    }
  });
  state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * passes * settings.width * settings.height);
}
BENCHMARK(trace_passes)
    ->ArgNames({"height", "threads", "passes"})
    ->Args({320, 1, 1})
    ->Args({320, 8, 1})
    ->Args({640, 8, 1})
    ->Args({320, 1, 8})
    ->Args({320, 8, 8})
    ->Args({640, 8, 8})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace
}  // namespace qm
