// The snapping index after a change should cost what the change touched: among 10,000 groups at most three times what
// it costs on the sample alone.

#include <benchmark/benchmark.h>

#include "engine/sample_model.h"
#include "infer/inference_index.h"
#include "model/edit/edges.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

/// The sample, alone or beside 10,000 groups, and a box in a group of its own to change.
struct Garden {
  explicit Garden(bool crowded) : model(build_sample_model().value()) {
    for (int i = 0; crowded && i < 10'000; ++i) {
      put_instance(model, Owner::root(), put_definition(model, unit_box()),
                   mat4_translation({i % 100 * 9.0, i / 100 * 9.0, -20}));
    }
    box_definition = put_definition(model, unit_box());
    box = put_instance(model, Owner::root(), box_definition);
  }

  Model model;
  DefinitionId box_definition;
  InstanceId box;
};

/// Times the index after each `change`, built from the one before.
void measure_index(benchmark::State& state, Garden& garden, auto change) {
  auto earlier = std::make_unique<const InferenceIndex>(garden.model, InstancePath{});
  std::size_t built = 0;
  for (auto _ : state) {
    state.PauseTiming();
    change();
    state.ResumeTiming();
    earlier = std::make_unique<const InferenceIndex>(garden.model, InstancePath{}, earlier.get());
    built += earlier->containers_built();
  }
  state.counters["containers"] = {static_cast<double>(built), benchmark::Counter::kAvgIterations};
}

/// An edge drawn in the box's group, and taken away again.
void IndexAfterGroupEdit(benchmark::State& state, bool crowded) {
  Garden garden(crowded);
  int step = 0;
  measure_index(state, garden, [&] {
    Entities& box = *entities_of_mut(garden.model, Owner{garden.box_definition}).value();
    if (step++ % 2 == 0) {
      QM_CHECK(draw_edge(box, {0, 0, 1}, {1, 1, 1}).has_value());
    } else {
      box = unit_box();
    }
  });
}
BENCHMARK_CAPTURE(IndexAfterGroupEdit, sample, false)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(IndexAfterGroupEdit, groups, true)->Iterations(200)->Unit(benchmark::kMicrosecond);

/// The box's group moved a little.
void IndexAfterGroupMove(benchmark::State& state, bool crowded) {
  Garden garden(crowded);
  double step = 0.1;
  measure_index(state, garden, [&] {
    ComponentInstance& box = *garden.model.root.instances.get_mut(garden.box);
    box.transform = mat4_translation({step = -step, 0, 0}) * box.transform;
  });
}
BENCHMARK_CAPTURE(IndexAfterGroupMove, sample, false)->Iterations(200)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(IndexAfterGroupMove, groups, true)->Iterations(200)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm
