// Planting. Targets: four times the plants take at most 4.5 times as long, in a small model and among 10,000 plant
// definitions; the garden time on eight threads is at least four times as fast as on one.

#include <cmath>

#include <benchmark/benchmark.h>

#include "base/parallel.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/garden/plant_definitions.h"

namespace qm {
namespace {

// Times garden commands through a TestSession, whose model is built before the timing loop starts.
// The planting benchmarks take the number of plants and the number of stored plant definitions as
// arguments, and undo each command so that the next pass meets the same model. The garden time
// benchmark varies definitions and threads, and the schedule benchmark counts plants through
// nested groups.
constexpr double kSpacing = 20;

/// A model with `count` plant definitions, without geometry, for new plants to be told apart from.
Model with_plant_definitions(std::int64_t count) {
  Model model;
  for (std::int64_t i = 0; i < count; ++i) {
    // The counter is raised before use, so it ends on the last id given out and a later definition
    // cannot take an id used here.
    const DefinitionId id{++model.next_definition};
    // The species is the same throughout and only `planted` differs, from 1 up to `count`, so no
    // two definitions are equal.
    model.definitions.insert(id, ComponentDefinition{.name = "Stored",
                                                     .plant = PlantAttr{.species = "acer-campestre",
                                                                        .planted = 1 + static_cast<double>(i)}});
  }
  return model;
}

void ScatterArea(benchmark::State& state) {
  TestSession s(with_plant_definitions(state.range(1)));
  // Allots 0.866 of a squared spacing to each plant, so the side grows with the root of the count:
  // 1,250 plants give about 658 and 5,000 about 1,316.
  const double side = std::sqrt(static_cast<double>(state.range(0)) * 0.866) * kSpacing;
  const Json area = {Vec3{0, 0, 0}, Vec3{side, 0, 0}, Vec3{side, side, 0}, Vec3{0, side, 0}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        s.run("scatter_plants", {{"species", "vinca-minor"}, {"area", area}, {"spacing", kSpacing}}));
    // Inside the timed loop, so the figures include the undo.
    s.run("undo");
  }
}
BENCHMARK(ScatterArea)
    ->Args({1250, 0})
    ->Args({5000, 0})
    ->Args({1250, 10'000})
    ->Args({5000, 10'000})
    ->Unit(benchmark::kMillisecond);

void PlantHedge(benchmark::State& state) {
  TestSession s(with_plant_definitions(state.range(1)));
  // A row of n plants has n - 1 gaps: 1,250 plants need 1,249 * 20 = 24,980, split evenly between
  // the two legs of the corner.
  const double length = static_cast<double>(state.range(0) - 1) * kSpacing;
  const Json line = {Vec3{0, 0, 0}, Vec3{length / 2, 0, 0}, Vec3{length / 2, length / 2, 0}};
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.run("garden_hedge", {{"line", line}, {"spacing", kSpacing}}));
    s.run("undo");
  }
}
BENCHMARK(PlantHedge)
    ->Args({1250, 0})
    ->Args({5000, 0})
    ->Args({1250, 10'000})
    ->Args({5000, 10'000})
    ->Unit(benchmark::kMillisecond);

/// Plant definitions of every species, told apart by their planted year.
void plant_garden(TestSession& s, std::int64_t definitions) {
  const auto species = plant_library();
  for (std::int64_t i = 0; i < definitions; ++i) {
    const PlantRecord& record = species[static_cast<std::size_t>(i) % species.size()];
    // The species repeats after one pass through the library, and the whole-number division then
    // raises `planted` by one, so no pair of species and year comes twice.
    s.run("place_plant", {{"species", record.id},
                          {"planted", static_cast<double>(i / static_cast<std::int64_t>(species.size()))},
                          {"position", Vec3{static_cast<double>(i) * 100, 0, 0}}});
  }
}

void GardenTimeOnThreads(benchmark::State& state) {
  TestSession s;
  plant_garden(s, state.range(0));
  int month = 1;
  with_threads(static_cast<int>(state.range(1)), [&] {
    for (auto _ : state) {
      // Steps 2, 3, up to 12, then 1, so no pass asks for the month that the pass before it set.
      month = month % 12 + 1;
      benchmark::DoNotOptimize(s.run("garden_time", {{"month", month}, {"years", 8}}));
    }
  });
}
// Wall time is needed here, since CPU time by default covers only the main thread and would miss
// work done on the others.
BENCHMARK(GardenTimeOnThreads)
    ->Args({400, 1})
    ->Args({400, 8})
    ->Args({1600, 8})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

/// `plants` plants, ten to a group, ten groups to a bed, the beds in the root.
Model nested_plants(std::int64_t plants) {
  // Built from the inside out, because an instance needs the id of a definition already stored.
  // Rows and beds are shared, so a larger count adds only bed instances in the root.
  Model model;
  std::vector<ComponentInstance> row;
  for (int i = 0; i < 10; ++i) {
    const DefinitionId plant =
        ensure_plant_definition(model, plant_library()[static_cast<std::size_t>(i)].id, {}, 0).value();
    row.push_back({.definition = plant, .transform = mat4_translation({i * 50.0, 0, 0})});
  }
  const DefinitionId group = store_definition(model, {.name = "Row", .is_group = true}).value();
  QM_CHECK(add_instances(model, Owner{group}, row).has_value());
  std::vector<ComponentInstance> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({.definition = group, .transform = mat4_translation({0, i * 50.0, 0})});
  const DefinitionId bed = store_definition(model, {.name = "Bed", .is_group = true}).value();
  QM_CHECK(add_instances(model, Owner{bed}, rows).has_value());
  std::vector<ComponentInstance> beds;
  // Each bed stands for 10 * 10 plants, so 25,000 plants make 250 beds; a remainder below 100 is
  // dropped.
  for (std::int64_t i = 0; i < plants / 100; ++i) {
    beds.push_back({.definition = bed, .transform = mat4_translation({0, 0, static_cast<double>(i)})});
  }
  QM_CHECK(add_instances(model, Owner{}, beds).has_value());
  return model;
}

void PlantScheduleOfNestedPlants(benchmark::State& state) {
  TestSession s(nested_plants(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(s.run("plant_schedule"));
}
BENCHMARK(PlantScheduleOfNestedPlants)->Arg(25'000)->Arg(100'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
