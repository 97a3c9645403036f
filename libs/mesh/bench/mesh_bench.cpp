/*
 * Times the building of a mesh on one and on eight threads, and the cutting of a finished mesh by
 * a section plane. Both run on a generated model that mixes one large container with many
 * placements of a small one.
 */
#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "mesh/build_meshes.h"
#include "mesh/section_cut.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "model/view/sections.h"

namespace qm {
namespace {

/// 200,000 faces in the root, and instances of 300 faces.
Model grids(int instances) {
  Model model;
  add_face_grid(model.root, 400, 500);
  Entities tile;
  add_face_grid(tile, 20, 15);
  const DefinitionId definition = put_definition(model, tile);
  for (int i = 0; i < instances; ++i) put_instance(model, Owner::root(), definition, mat4_translation({0, 0, i + 1.0}));
  return model;
}

/// Eight threads should be at least three times as fast as one.
void BuildMeshOnThreads(benchmark::State& state) {
  // Static, so that the runs with one and with eight threads share a model that is built only
  // once.
  static const Model model = grids(2000);
  for (auto _ : state) with_threads(state.range(0), [] { benchmark::DoNotOptimize(build_meshes(model)); });
}
// Real time is what counts, since the CPU time of the calling thread would miss the work of the
// others.
BENCHMARK(BuildMeshOnThreads)->Arg(1)->Arg(8)->UseRealTime()->MeasureProcessCPUTime()->Unit(benchmark::kMillisecond);

void CutAMillionTriangles(benchmark::State& state) {
  // Shows 200,000 + 1000 × 300 = 500,000 faces.
  Model model = grids(1000);
  add_section_plane(model.sections, Owner::root(), {105, 0, 0}, kUnitX, "").value();
  const RenderMesh whole = build_meshes(model);
  for (auto _ : state) {
    // The cut consumes its mesh, so each round needs a new copy, whose cost is kept out of the
    // timing.
    state.PauseTiming();
    RenderMesh mesh = whole;
    state.ResumeTiming();
    benchmark::DoNotOptimize(section_cut_meshes(model, std::move(mesh), Rgba8{}, Rgba8{}));
  }
}
BENCHMARK(CutAMillionTriangles)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
