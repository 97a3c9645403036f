// What a frame of the panels costs should not depend on the size of the model.

#include <benchmark/benchmark.h>

#include "engine/results.h"
#include "engine/sample_model.h"
#include "model/tests/fixtures/placing.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/tests/fixtures/test_app.h"
#include "ui/trays/panel_table.h"

namespace qm::ui {
namespace {

Model sample() { return build_sample_model().value(); }

Model many_instances() {
  Model model = sample();
  for (int row = 0; row < 500; ++row) {
    const DefinitionId id = put_component(model, fmt::format("Paver {}", row));
    for (int column = 0; column < 100; ++column) {
      put_instance(model, Owner::root(), id, mat4_translation({20.0 * column, 20.0 * row, 0}));
    }
  }
  return model;
}

Model large_group() {
  Model model = sample();
  Entities lawn;
  add_face_grid(lawn, 400, 250);
  put_instance(model, Owner::root(), put_definition(model, lawn));
  return model;
}

/// One over the other, so that each has the whole height of the tray: no scrolling shows more of them.
void draw_every_panel(GuiApp& app, kit::Ui& ui) {
  for (const TrayPanel& panel : tray_panels()) {
    ui.scope(panel.id, [&](kit::Ui&) {
      ui.place(ui.available(), kit::Flow::Column, [&](kit::Ui& body) { panel.body(app, body); });
    });
  }
}

/// With the last instance selected.
struct OpenPanels : TestApp {
  explicit OpenPanels(Model model) : TestApp(draw_every_panel, {270, 900}) {
    context().keep_widget_records(false);
    replace_document(app.session, std::move(model));
    run("select", {{"ids", Json::array({app.session.model.root.instances.ids().back()})}});
    // Until the thumbnails are there.
    for (int i = 0; i < 60; ++i) frame();
  }
};

/// Target: at most 3 times as long in a large model as in the sample.
void FrameOfAllPanels(benchmark::State& state, Model (*make)()) {
  OpenPanels panels(make());
  for (auto _ : state) panels.frame();
}
BENCHMARK_CAPTURE(FrameOfAllPanels, Sample, sample)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfAllPanels, ManyInstances, many_instances)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfAllPanels, LargeGroup, large_group)->Unit(benchmark::kMicrosecond);

/// The one frame after an edit, in which the lists are made again.
void FrameOfAllPanelsAfterAnEdit(benchmark::State& state, Model (*make)()) {
  OpenPanels panels(make());
  for (auto _ : state) {
    bump_revisions(panels.app.session);
    panels.frame();
  }
}
BENCHMARK_CAPTURE(FrameOfAllPanelsAfterAnEdit, Sample, sample)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfAllPanelsAfterAnEdit, ManyInstances, many_instances)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfAllPanelsAfterAnEdit, LargeGroup, large_group)->Unit(benchmark::kMicrosecond);

/// The frame after the selected instance moved, of which the lists learn from the one record that changed.
void FrameOfAllPanelsAfterAMove(benchmark::State& state, Model (*make)()) {
  OpenPanels panels(make());
  const InstanceId moved = panels.app.session.model.root.instances.ids().back();
  double x = 0;
  for (auto _ : state) {
    bump_revisions(panels.app.session);
    panels.app.session.model.root.instances.at_mut(moved).transform = mat4_translation({x += 0.25, 0, 0});
    panels.frame();
  }
}
BENCHMARK_CAPTURE(FrameOfAllPanelsAfterAMove, Sample, sample)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfAllPanelsAfterAMove, ManyInstances, many_instances)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::ui
