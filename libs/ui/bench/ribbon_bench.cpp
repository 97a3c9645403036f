// What the ribbon adds to a frame should not depend on how much is selected.

#include <benchmark/benchmark.h>

#include "model/tests/fixtures/placing.h"
#include "ui/ribbon/ribbon.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

/// A frame of the ribbon alone. Target: with 10,000 groups selected at most twice as long as with none.
void RibbonFrame(benchmark::State& state, const char* tab) {
  TestApp t(ribbon_ui, {1440, 900});
  Model& model = model_mut(t.app.session);
  const DefinitionId box = put_definition(model, unit_box());
  for (int i = 0; i < 10'000; ++i) put_instance(model, Owner::root(), box, mat4_translation({2.0 * i, 0, 0}));
  t.run(state.range() > 0 ? "select_all" : "select_none");
  t.run("ribbon_tab", {{"tab", tab}});
  t.context().keep_widget_records(false);
  for (auto _ : state) t.frame();
}
BENCHMARK_CAPTURE(RibbonFrame, home, "home")->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RibbonFrame, modify, "modify")->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RibbonFrame, solids, "solids")->Arg(0)->Arg(10'000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(RibbonFrame, group, "ctx_group")->Arg(10'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::ui
