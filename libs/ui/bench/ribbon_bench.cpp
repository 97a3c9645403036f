// What the ribbon adds to a frame should not depend on how much is selected.

#include <benchmark/benchmark.h>
#include <fmt/format.h>

#include "model/tests/fixtures/placing.h"
#include "ui/panels/extensions/extension_windows.h"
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

/// A frame of the Extensions tab with the given number of extensions running, each offering three commands (one on
/// the toolbar) in a menu of its own: what asking the extension host for its commands adds to a frame.
void RibbonFrameExtensions(benchmark::State& state) {
  TestApp t(ribbon_ui, {1440, 900});
  attach_extensions_at_start(t.app, t.folder / "extensions");
  for (int i = 0; i < state.range(); ++i) {
    const std::string source = fmt::format("source{}", i);
    t.folder.write(source + "/extension.toml",
                   fmt::format("id = \"beds{0}\"\nname = \"Beds {0}\"\nversion = \"1.0.0\"\nauthor = \"Ann\"\n"
                               "license = \"MIT\"\nmin_app_version = \"0.1.0\"\nentry = \"main.rhai\"\n"
                               "description = \"Beds.\"\npermissions = []\n",
                               i));
    t.folder.write(source + "/main.rhai", R"(
command(#{id: "edge", label: "Edge Beds", tooltip: "Along the lawn", toolbar: true, run: |p| 1});
command(#{id: "mulch", label: "Mulch Beds", run: |p| 1});
command(#{id: "tidy", label: "Tidy Beds", run: |p| 1});
)");
    install_extension_from_ui(t.app, t.folder / source);
  }
  t.run("ribbon_tab", {{"tab", "extensions"}});
  t.context().keep_widget_records(false);
  for (auto _ : state) t.frame();
}
BENCHMARK(RibbonFrameExtensions)->Arg(0)->Arg(1)->Arg(8)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::ui
