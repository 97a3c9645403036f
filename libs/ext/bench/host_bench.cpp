// What extensions add to the work of a session.

#include <benchmark/benchmark.h>

#include "engine/execute.h"
#include "engine/tests/fixtures/test_session.h"
#include "ext/host.h"
#include "model/tests/fixtures/placing.h"

namespace qm::ext {
namespace {

ExtensionManifest manifest() {
  return ExtensionManifest{.id = "watcher",
                           .name = "Watcher",
                           .version = "1.0.0",
                           .author = "A",
                           .license = "MIT",
                           .min_app_version = "0.1.0",
                           .entry = "main.rhai"};
}

/// Target: an observer adds at most 1 ms to a command that changes one face of a model of 200,000.
void DrawRectangleAndUndo(benchmark::State& state, bool observed) {
  Model model;
  add_face_grid(model.root, 500, 400);
  TestSession s(model);
  auto host = std::make_unique<ExtensionHost>(std::nullopt, ScriptLimits{});
  if (observed) {
    QM_CHECK(host->load_extension(s, manifest(),
                                  "let n = 0; on(\"model_changed\", |e| n += 1);"
                                  "on(\"command_executed\", |e| n += 1);",
                                  std::nullopt));
  }
  attach_host(s, std::move(host));
  const auto draw_and_undo = [&] {
    s.run("rectangle", {{"corner", {-50, -50, 0}}, {"size", {10, 10}}});
    s.run("undo");
  };
  draw_and_undo();
  for (auto _ : state) draw_and_undo();
}
BENCHMARK_CAPTURE(DrawRectangleAndUndo, alone, false)->Unit(benchmark::kMicrosecond)->Iterations(300);
BENCHMARK_CAPTURE(DrawRectangleAndUndo, observed, true)->Unit(benchmark::kMicrosecond)->Iterations(300);

/// Target: 20,000 overlay lines in one input take at most 2.2 times as long as 10,000.
void OverlayLines(benchmark::State& state) {
  TestSession s;
  attach_host(s, std::make_unique<ExtensionHost>(std::nullopt, ScriptLimits{}));
  const std::string code =
      fmt::format("overlay_clear(); for i in 0..{} {{ overlay_line([0, 0, 0], [i, 1, 0]); }}", state.range());
  for (auto _ : state) QM_CHECK(execute_command(s, "script_console.eval", {{"code", code}}).has_value());
}
BENCHMARK(OverlayLines)->Arg(10'000)->Arg(20'000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace qm::ext
