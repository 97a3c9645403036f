// Commands on many components. Target: four times as many take at most five times as long.

#include <benchmark/benchmark.h>

#include "engine/selection.h"
#include "engine/tests/fixtures/test_session.h"
#include "model/tests/fixtures/placing.h"

namespace qm {
namespace {

// Each box gets a definition of its own even though all have the same shape, so the root ends up
// with `definitions` × `instances_of_each` instances: 500 and 10 make 5,000.
Model placed_boxes(std::int64_t definitions, std::int64_t instances_of_each) {
  Model model;
  for (std::int64_t i = 0; i < definitions; ++i) {
    const DefinitionId box = put_definition(model, unit_box());
    for (std::int64_t k = 0; k < instances_of_each; ++k) put_instance(model, Owner::root(), box);
  }
  return model;
}

void ComponentList(benchmark::State& state) {
  TestSession s(placed_boxes(state.range(), 10));
  for (auto _ : state) benchmark::DoNotOptimize(s.run("component_list"));
}
BENCHMARK(ComponentList)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond);

void MakeUnique(benchmark::State& state) {
  TestSession s(placed_boxes(1, state.range()));
  // `make_unique` is run without ids, so it works on this selection, made once outside the timing.
  commit_change(s, select_all(s.entities()));
  for (auto _ : state) {
    s.run("make_unique");
    // Timed with the command; it restores the shared definition for the next iteration.
    s.run("undo");
  }
}
BENCHMARK(MakeUnique)->Arg(250)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
