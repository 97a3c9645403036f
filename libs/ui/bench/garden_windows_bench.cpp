// What a frame of the garden windows costs should not depend on the proposals the model holds.

#include <cstdint>

#include <benchmark/benchmark.h>

#include "model/view/units.h"
#include "ui/panels/design/design_window.h"
#include "ui/panels/site_map/site_map_window.h"
#include "ui/tests/fixtures/test_app.h"

namespace qm::ui {
namespace {

constexpr double kMetre = kInchesPerMeter;

void draw_garden_windows(GuiApp& app, kit::Ui& ui) {
  draw_design_window(app, ui.ctx());
  show_site_map_window(app, ui.ctx());
}

/// Which of the two windows lies on top. They open in nearly the same place, Site from Map above.
enum class OnTop : std::uint8_t { DesignProposals, SiteFromMap };

/// The Design Proposals and Site from Map windows open, alone on the screen, on a garden of 25 by 40 m with `rounds`
/// proposals in each of the four styles.
struct OpenGardenWindows : TestApp {
  OpenGardenWindows(int rounds, OnTop on_top) : TestApp(draw_garden_windows, {1600, 1000}) {
    const Json ground = run("sandbox_from_scratch",
                            {{"origin", {0, 0, 0}}, {"size", {25 * kMetre, 40 * kMetre}}, {"spacing", 2.5 * kMetre}});
    run("tag_add", {{"name", "Terrain"}});
    run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
    run("select", {{"ids", Json::array()}});
    for (int i = 0; i < rounds; ++i) run("design_window", {{"propose", true}});
    run("design_window");
    run("site_from_map");
    if (on_top == OnTop::DesignProposals) {
      // As a user would: a click on the strip of its title bar that shows above Site from Map.
      const kit::Rect design = widget({kit::WidgetKind::Window, "Design Proposals"}).rect;
      const kit::Rect site_map = widget({kit::WidgetKind::Window, "Site from Map"}).rect;
      click_at({design.centre().x, (design.min.y + site_map.min.y) / 2});
      move_to({4, 4});
    }
    context().keep_widget_records(false);
    for (int i = 0; i < 10; ++i) frame();
  }
};

/// Target: with eight proposals at most 1.1 times as long as with none, with everything in sight.
void FrameOfGardenWindows(benchmark::State& state, int rounds) {
  OpenGardenWindows windows(rounds, OnTop::DesignProposals);
  for (auto _ : state) windows.frame();
}
BENCHMARK_CAPTURE(FrameOfGardenWindows, NoProposals, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfGardenWindows, EightProposals, 2)->Unit(benchmark::kMicrosecond);

/// The same with the proposals beneath Site from Map, where only their window's edges show.
void FrameOfGardenWindowsBeneathSiteMap(benchmark::State& state, int rounds) {
  OpenGardenWindows windows(rounds, OnTop::SiteFromMap);
  for (auto _ : state) windows.frame();
}
BENCHMARK_CAPTURE(FrameOfGardenWindowsBeneathSiteMap, NoProposals, 0)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfGardenWindowsBeneathSiteMap, EightProposals, 2)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::ui
