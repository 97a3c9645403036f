#include <benchmark/benchmark.h>

#include "model/components/group.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

/// Four times the groups should cost at most five times as much.
void AddGroups(benchmark::State& state) {
  for (auto _ : state) {
    Model model;
    for (int i = 0; i < state.range(0); ++i) {
      const auto [bottom, top, south, east, north, west] =
          add_box(model.root, {20.0 * i, 0, 0}, {20.0 * i + 10, 10, 10});
      const EntitySet box{.faces = {bottom, top, south, east, north, west}};
      QM_CHECK(make_definition_from_entities(model, Owner::root(), box, "Group", DefinitionKind::Group));
    }
  }
}
BENCHMARK(AddGroups)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
