/*
 * Measures what a pointer move costs against a finished index, and what building an index costs,
 * from nothing and after one edit. The pointer benchmark makes its model and index before the
 * timed loop, so only inference counts. The other two build an index in each iteration and report
 * the number of containers built beside the time.
 */
#include <benchmark/benchmark.h>

#include "infer/inference.h"
#include "infer/inference_index.h"
#include "model/edit/edges.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

/// The pointer wanders over faces that are some 40 pixels wide. Target: 200,000 cost at most 10 times what 200 do.
void PointerMove(benchmark::State& state) {
  const int columns = static_cast<int>(state.range(0));
  const int rows = static_cast<int>(state.range(1));
  Model model;
  add_face_grid(model.root, columns, rows);
  const InferenceIndex index(model, {});
  const Vec3 middle{5.0 * columns, 5.0 * rows, 0};
  const Vec3 eye = middle + Vec3{-100, -150, 250};

  InferenceEngine engine;
  int move = 0;
  for (auto _ : state) {
    // 97 and 89 share no factor, so the offsets repeat only after 8633 moves, and both grid sizes
    // see the same path around their middle.
    const Vec3 target = middle + Vec3{move % 97 - 48.3, move % 89 - 44.6, 0};
    benchmark::DoNotOptimize(
        run_inference(engine, index, {PerspectiveScale{eye, 0.0008}, middle, {eye, target - eye}}));
    ++move;
  }
}
BENCHMARK(PointerMove)->Args({20, 10})->Args({500, 400})->Iterations(20'000)->Unit(benchmark::kMicrosecond);

/// 100,000 faces in the root and 10,000 groups beside them.
Model large_garden() {
  Model model;
  add_face_grid(model.root, 400, 250);
  for (int i = 0; i < 10'000; ++i) {
    // Each group gets a definition of its own, so the groups are not placements of one shared
    // container.
    put_instance(model, Owner::root(), put_definition(model, unit_box()),
                 mat4_translation({5.0 * (i % 100), 5.0 * (i / 100), 1}));
  }
  return model;
}

void IndexFromNothing(benchmark::State& state) {
  const Model model = large_garden();
  for (auto _ : state) state.counters["containers"] = static_cast<double>(InferenceIndex(model, {}).containers_built());
}
BENCHMARK(IndexFromNothing)->Iterations(3)->Unit(benchmark::kMillisecond);

/// Target: one container is built.
void IndexAfterEdit(benchmark::State& state, Owner edited) {
  Model model = large_garden();
  // Built before the edit, and handed to each iteration unchanged, so that each one meets the same
  // difference.
  const InferenceIndex earlier(model, {});
  QM_CHECK(draw_edge(*entities_of_mut(model, edited).value(), {0, 0, 0}, {-5, -5, 0}).has_value());
  for (auto _ : state)
    state.counters["containers"] = static_cast<double>(InferenceIndex(model, {}, &earlier).containers_built());
}
BENCHMARK_CAPTURE(IndexAfterEdit, in_a_group, Owner{DefinitionId{1}})->Iterations(3)->Unit(benchmark::kMillisecond);
// The root's 100,000 faces fill at least 13 blocks of 8192 ids, so this case shows the cost of an
// edit in a container of many blocks.
BENCHMARK_CAPTURE(IndexAfterEdit, in_the_root, Owner::root())->Iterations(3)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
