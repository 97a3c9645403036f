// The garden's quantities. Target: four times the nested placements take at most 4.5 times as long.

#include <benchmark/benchmark.h>

#include "base/check.h"
#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/components/definitions.h"
#include "model/components/instances.h"
#include "model/view/units.h"

namespace qm {
namespace {

/// `count` lawns and patios, ten to a group, ten groups to a block, the blocks in the root.
Model nested_areas(std::int64_t count) {
  Model model;
  std::vector<ComponentInstance> row;
  // Even places are lawns and odd ones patios, of 1 to 10 m² in turn, so one row holds 25 m² of
  // lawn (1 + 3 + 5 + 7 + 9) and 30 m² of patio.
  for (int i = 0; i < 10; ++i) {
    const DefinitionId area =
        store_definition(model, {.name = "Area",
                                 .is_group = true,
                                 .garden = AreaInfo{.area_type = i % 2 == 0 ? AreaType::Lawn : AreaType::Patio,
                                                    .plan_area = (i + 1) * kSquareInchesPerSquareMeter,
                                                    .surface_area = (i + 1) * kSquareInchesPerSquareMeter,
                                                    .edging = Edging::Steel,
                                                    .edging_length = 4 * kInchesPerMeter}})
            .value();
    row.push_back({.definition = area, .transform = mat4_translation({i * 50.0, 0, 0})});
  }
  const DefinitionId group = store_definition(model, {.name = "Row", .is_group = true}).value();
  // The row is stored once and placed ten times in the block, so the model keeps twelve
  // definitions whatever `count` is; only the blocks in the root grow in number.
  QM_CHECK(add_instances(model, Owner{group}, row).has_value());
  std::vector<ComponentInstance> rows;
  for (int i = 0; i < 10; ++i) rows.push_back({.definition = group, .transform = mat4_translation({0, i * 50.0, 0})});
  const DefinitionId block = store_definition(model, {.name = "Block", .is_group = true}).value();
  QM_CHECK(add_instances(model, Owner{block}, rows).has_value());
  std::vector<ComponentInstance> blocks;
  // A block holds 10 × 10 areas, and the division drops any remainder: 10,000 gives 100 blocks,
  // 250 would give two with 200 areas, and less than 100 none.
  for (std::int64_t i = 0; i < count / 100; ++i)
    blocks.push_back({.definition = block, .transform = mat4_translation({0, 0, static_cast<double>(i)})});
  QM_CHECK(add_instances(model, Owner{}, blocks).has_value());
  return model;
}

// The model is built before the loop, so only the command is timed. From 10,000 to 40,000 areas
// the root goes from 100 to 400 instances.
void GardenReportOfNestedAreas(benchmark::State& state) {
  TestSession s(nested_areas(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(s.run("garden_report"));
}
BENCHMARK(GardenReportOfNestedAreas)->Arg(10'000)->Arg(40'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
