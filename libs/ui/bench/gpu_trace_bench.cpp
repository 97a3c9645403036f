#include <atomic>

#include <benchmark/benchmark.h>
#include <epoxy/gl.h>

#include "render/light/ground_patchwork.h"
#include "trace/gpu_scene.h"
#include "trace/render.h"
#include "trace/tests/fixtures/trace_scenes.h"
#include "ui/gpu/trace/gpu_tracer.h"
#include "ui/tests/fixtures/viewport_app.h"

// Samples per second of the two path tracers on one scene, for the record: the graphics card here may be the
// processor under another name.
namespace qm::ui {
namespace {

constexpr std::uint32_t kWidth = 320, kHeight = 180;

SharedTraceScene showroom() {
  SceneBuilder b;
  TraceMaterial metal = plain_trace_material(LinearRgb::grey(0.9f), 1, 0.3f);
  metal.metallic = 1;
  TraceMaterial glass = plain_trace_material(LinearRgb::grey(1), 1, 0);
  glass.transmission = 1;
  b.quad({-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}, b.material(diffuse_material(0.5f)));
  b.sphere({-60, 0, 30}, 30, b.material(diffuse_material(0.7f)), kTriSmooth);
  b.sphere({0, 0, 30}, 30, b.material(metal), kTriSmooth);
  b.sphere({60, 0, 30}, 30, b.material(glass), kTriGlass);
  b.quad({-50, -50, 150}, {-50, 50, 150}, {50, 50, 150}, {50, -50, 150},
         b.material(emitter_material(LinearRgb::grey(4))));
  b.uniform_environment({0.3f, 0.4f, 0.6f});
  b.sun({0.5f, -0.3f, 0.8f}, LinearRgb::grey(2e4f));
  return b.finish();
}

Camera view() {
  Camera camera;
  camera.eye = {0, -250, 120};
  camera.target = {0, 0, 30};
  return camera;
}

void trace_cpu_samples(benchmark::State& state) {
  const TraceSettings settings{.width = kWidth, .height = kHeight, .samples = 1'000'000, .max_bounces = 8};
  TraceRender render = trace_render_start(showroom(), view(), settings).value();
  const std::atomic<bool> cancel = false;
  for (auto _ : state) trace_next_pass(render, cancel);
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}
BENCHMARK(trace_cpu_samples)->Unit(benchmark::kMillisecond)->UseRealTime();

void trace_gpu_samples_of(benchmark::State& state, const SharedTraceScene& scene) {
  const HiddenWindow window({16, 16});
  GpuTracer tracer = GpuTracer::create(false).value();
  tracer.upload_scene(1, export_gpu_scene(scene).value()).value();
  tracer.resize(kWidth, kHeight).value();
  const TraceRender cpu = trace_render_start(scene, view(), {.width = kWidth, .height = kHeight}).value();
  // The driver compiles the program for the device at its first dispatch.
  tracer.trace(cpu.camera, {.max_bounces = 8}, 1);
  glFinish();
  for (auto _ : state) {
    tracer.trace(cpu.camera, {.max_bounces = 8}, 1);
    glFinish();
  }
  state.counters["samples_per_second"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kWidth * kHeight, benchmark::Counter::kIsRate);
}

void trace_gpu_samples(benchmark::State& state) { trace_gpu_samples_of(state, showroom()); }
// The software driver's threads count in the processor time.
BENCHMARK(trace_gpu_samples)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime()->UseRealTime();

/// Over a ground plane of the default grass, plain (0) or broken up into fields (1), which each ground hit works out.
void trace_gpu_samples_over_grass(benchmark::State& state) {
  TraceScene scene = *showroom();
  scene.ground = {-1, kGrassAlbedo, state.range(0) == 0 ? GroundKind::Plain : GroundKind::Patterned};
  trace_gpu_samples_of(state, std::make_shared<const TraceScene>(std::move(scene)));
}
BENCHMARK(trace_gpu_samples_over_grass)
    ->Arg(0)
    ->Arg(1)
    ->Unit(benchmark::kMillisecond)
    ->MeasureProcessCPUTime()
    ->UseRealTime();

}  // namespace
}  // namespace qm::ui
