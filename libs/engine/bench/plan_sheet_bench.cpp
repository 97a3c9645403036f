// The plan sheet. Target: an A3 sheet at 300 dpi takes at most four times as long as at 150 dpi.

#include <benchmark/benchmark.h>

#include "engine/tests/fixtures/test_session.h"
#include "json/json.h"
#include "model/tests/fixtures/placing.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kM = kInchesPerMeter;

/// A plot of 36 by 26 metres with a house, a shed and twenty beds laid out as zones.
void lay_out_garden(TestSession& s) {
  const Json drawn = s.run(
      "line", {{"points",
                {Vec3{0, 0, 0}, Vec3{36 * kM, 0, 0}, Vec3{36 * kM, 26 * kM, 0}, Vec3{0, 26 * kM, 0}, Vec3{0, 0, 0}}}});
  s.run("erase", {{"ids", drawn["faces"]}});
  s.run("make_group", {{"ids", drawn["edges"]}});
  s.run("component_options", {{"name", "Plot boundary"}});
  s.box_group({8 * kM, 14 * kM, 0}, {18 * kM, 22 * kM, 6 * kM});
  s.box_group({28 * kM, 20 * kM, 0}, {31 * kM, 23 * kM, 2.5 * kM});
  Model& model = model_mut(s);
  for (int i = 0; i < 20; ++i) {
    const double x = (1 + (i % 10) * 3.4) * kM, y = (1 + (i / 10) * 4.0) * kM;
    const DefinitionId bed = put_definition(model);
    ComponentDefinition& definition = *model.definitions.get_mut(bed);
    definition.name = "Bed";
    definition.garden = ZoneInfo{.zone_kind = ZoneKind::Planting,
                                 .plan_area = 9 * kM * kM,
                                 .outline = {{x, y}, {x + 3 * kM, y}, {x + 3 * kM, y + 3 * kM}, {x, y + 3 * kM}}};
    put_instance(model, Owner::root(), bed);
  }
}

void PlanSheetA3(benchmark::State& state) {
  TestSession s;
  lay_out_garden(s);
  for (auto _ : state) {
    benchmark::DoNotOptimize(s.run("plan_sheet", {{"path", "plan.pdf"}, {"dpi", state.range(0)}}));
    s.run("undo");
  }
}
BENCHMARK(PlanSheetA3)->Arg(150)->Arg(300)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm
