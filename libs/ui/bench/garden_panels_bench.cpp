// What a frame of the garden's panels and ribbon values costs should not depend on the size of the garden.

#include <benchmark/benchmark.h>

#include "engine/results.h"
#include "model/garden/plant_definitions.h"
#include "model/tests/fixtures/placing.h"
#include "ui/tests/fixtures/test_app.h"
#include "ui/trays/panel_table.h"

namespace qm::ui {
namespace {

constexpr double kMetre = 39.37007874015748;
constexpr int kZones = 200;

/// The garden's panels, one over the other, each with the whole height of the tray.
void draw_garden_panels(GuiApp& app, kit::Ui& ui) {
  for (const char* id : {"plants", "garden_setup", "entity_info"}) {
    const TrayPanel* panel = find_tray_panel(id);
    ui.scope(id, [&](kit::Ui&) {
      ui.place(ui.available(), kit::Flow::Column, [&](kit::Ui& body) { panel->body(app, body); });
    });
  }
}

/// A garden of `plants` plants of a few species on a grid, and 200 zones in a row, with one plant selected.
struct OpenGarden : TestApp {
  explicit OpenGarden(int plants) : TestApp(draw_garden_panels, {270, 900}) {
    context().keep_widget_records(false);
    run("garden_init");
    for (int i = 0; i < kZones; ++i) {
      const double x = i * 3 * kMetre;
      run("garden_zone", {{"outline",
                           {{x, -10 * kMetre, 0},
                            {x + 2 * kMetre, -10 * kMetre, 0},
                            {x + 2 * kMetre, -8 * kMetre, 0},
                            {x, -8 * kMetre, 0}}},
                          {"kind", i % 2 ? "lawn" : "planting"}});
    }
    Model model = app.session.model;
    const char* species[]{"acer-campestre", "buxus-sempervirens", "geranium-rozanne", "festuca-glauca"};
    std::vector<DefinitionId> definitions;
    for (const char* name : species) definitions.push_back(ensure_plant_definition(model, name, {}, 0).value());
    for (int i = 0; i < plants; ++i) {
      put_instance(model, Owner::root(), definitions[i % 4], mat4_translation({(i % 200) * 40.0, (i / 200) * 40.0, 0}));
    }
    replace_document(app.session, std::move(model));
    if (plants > 0) {
      run("select", {{"ids", Json::array({app.session.model.root.instances.ids().back()})}});
    }
    run("choose_plant", {{"species", "acer-campestre"}});
    for (int i = 0; i < 10; ++i) frame();
  }
};

/// Target: a garden of 20,000 plants and 200 zones at most 1.1 times an empty garden.
void FrameOfGardenPanels(benchmark::State& state) {
  OpenGarden garden(static_cast<int>(state.range(0)));
  for (auto _ : state) garden.frame();
}
BENCHMARK(FrameOfGardenPanels)->Arg(0)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);

/// Target: the frame after an edit at most 4 times as long with 20,000 plants as with 5,000.
void FrameOfGardenPanelsAfterAnEdit(benchmark::State& state) {
  OpenGarden garden(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    bump_revisions(garden.app.session);
    garden.frame();
  }
}
BENCHMARK(FrameOfGardenPanelsAfterAnEdit)->Arg(5'000)->Arg(20'000)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::ui
