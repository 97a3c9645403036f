#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "base/touch_pages.h"
#include "render/light/sky.h"
#include "trace/constants.h"
#include "trace/env_map.h"
#include "trace/gpu_scene.h"
#include "trace/rng.h"
#include "trace/tests/fixtures/trace_scenes.h"

namespace qm {
namespace {

constexpr int kTriangles = 1'000'000;

/// A million small triangles scattered through a box, with a few lamps, under the physical sky that lights the
/// window's scenes unless the user chose another, before its hierarchy is built.
TraceScene scattered_triangles() {
  SceneBuilder builder;
  const std::uint32_t grey = builder.material(diffuse_material(0.5f));
  const std::uint32_t lamp = builder.material(emitter_material(LinearRgb::grey(5)));
  Pcg32 random(11, 5);
  const auto point = [&] { return Vec3f{random.uniform(), random.uniform(), random.uniform()} * 1000.0f; };
  for (int i = 0; i < kTriangles; ++i) {
    const Vec3f p = point();
    const Vec3f d1 = point() * 0.002f, d2 = point() * 0.002f;
    builder.triangle({p, p + d1, p + d2}, i % 1000 == 0 ? lamp : grey);
  }
  TraceScene scene = *builder.finish();
  auto sky = std::make_shared<const SkyModel>(
      build_sky_model(unit_or(Vec3f{1, 1, 2}, {0, 0, 1}), LinearRgb::grey(0.2f), 2.5f));
  scene.environment = bake_sky_env(*sky, trace::kBakedSkyWidth, trace::kBakedSkyHeight, 1);
  scene.environment_lights = true;
  scene.background = trace_backgrounds::Physical{1, std::move(sky)};
  scene.bvh = {};
  return scene;
}

const TraceScene& unbuilt() {
  static const TraceScene scene = scattered_triangles();
  return scene;
}

/// The scene built as the scene worker builds it for the graphics card, with its slots' shading records.
Result<CardReadyScene, TraceError> build_for_gpu(TraceScene scene) {
  return index_trace_scene_for_card(std::move(scene));
}

/// The build that the export follows in the scene worker: the export should take at most a tenth of it.
void scene_build_1m(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    TraceScene scene = unbuilt();
    state.ResumeTiming();
    benchmark::DoNotOptimize(build_for_gpu(std::move(scene)));
  }
}
BENCHMARK(scene_build_1m)->Unit(benchmark::kMillisecond)->UseRealTime();

CardReadyScene built() { return build_for_gpu(unbuilt()).value(); }

void gpu_export_1m(benchmark::State& state) {
  const CardReadyScene scene = built();
  for (auto _ : state) benchmark::DoNotOptimize(export_gpu_scene(scene));
}
BENCHMARK(gpu_export_1m)->Unit(benchmark::kMillisecond)->UseRealTime();

/// Eight textures of two million pixels each, two thirds of what the card is sent at most, on a scene of no
/// triangles: what the export spends on the model's images.
void gpu_export_textures(benchmark::State& state) {
  SceneBuilder builder;
  for (int i = 0; i < 8; ++i) {
    auto texture = std::make_shared<DecodedTexture>();
    RgbaImage image{2048, 1024, Bytes(std::size_t{4} * 2048 * 1024)};
    for (std::size_t at = 0; at < image.pixels.size(); ++at) image.pixels[at] = static_cast<std::uint8_t>(at * 7 + i);
    texture->width = image.width;
    texture->height = image.height;
    texture->levels.push_back(std::move(image));
    TraceMaterial material = diffuse_material(0.5f);
    material.base_texture = std::move(texture);
    builder.material(material);
  }
  const SharedTraceScene scene = builder.finish();
  for (auto _ : state) benchmark::DoNotOptimize(export_gpu_scene(scene));
}
BENCHMARK(gpu_export_textures)->Unit(benchmark::kMillisecond)->UseRealTime();

/// An environment image of 4096 × 2048 texels, which the card is sent halved twice, on a scene of no triangles.
void gpu_export_environment(benchmark::State& state) {
  constexpr std::uint32_t kWidth = 4096, kHeight = 2048;
  std::vector<LinearRgb> texels(std::size_t{kWidth} * kHeight);
  Pcg32 random(3, 9);
  for (LinearRgb& t : texels) t = {random.uniform(), random.uniform(), random.uniform()};
  TraceScene scene;
  scene.environment = build_env_map(kWidth, kHeight, std::move(texels)).value();
  scene.background = trace_backgrounds::Map{};
  const SharedTraceScene shared = std::make_shared<const TraceScene>(std::move(scene));
  for (auto _ : state) benchmark::DoNotOptimize(export_gpu_scene(shared));
}
BENCHMARK(gpu_export_environment)->Unit(benchmark::kMillisecond)->UseRealTime();

/// The least that any export of that scene costs: the buffers that it writes taken fresh from the system, filled once
/// straight through on all cores, each page first by the thread that fills it, and given back.
void gpu_export_floor_1m(benchmark::State& state) {
  const GpuScene exported = export_gpu_scene(built()).value();
  for (auto _ : state) {
    GpuScene out;
    for (auto [buffer, size] : {std::pair{&out.bvh_slots, exported.bvh_slots.size()},
                                std::pair{&out.materials_and_lights, exported.materials_and_lights.size()}}) {
      buffer->resize(size);
      advise_large_pages(buffer->data(), size * sizeof(std::uint32_t));
      std::uint32_t* words = buffer->data();
      parallel_runs(size, std::size_t{1} << 18,
                    [&](std::size_t begin, std::size_t end) { std::fill(words + begin, words + end, 1u); });
    }
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(gpu_export_floor_1m)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace qm
