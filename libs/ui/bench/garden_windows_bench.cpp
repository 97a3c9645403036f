// What a frame of the garden windows costs should not depend on the proposals the model holds.

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <vector>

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

/// Target: with eight proposals at most 1.1 times as long as with none, with everything in sight (measured in turns
/// below).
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

double thread_cpu_seconds() {
  timespec time{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &time);
  return static_cast<double>(time.tv_sec) + static_cast<double>(time.tv_nsec) * 1e-9;
}

/// Frames in one turn of a window: long enough for the clock, shorter than the time slice that another program on the
/// same core may take.
constexpr int kFramesInATurn = 20;

/// The target's ratio, with both windows open side by side and drawn in turns, a turn of one then a turn of the other,
/// so that both see the same load and the same state of the machine; timed separately, a burst of load that falls on
/// one benchmark alone moves the ratio by a tenth and more. `ratio` is the median over all pairs of turns of the
/// time of eight proposals' turn against that of none; an iteration is one pair of turns.
void FrameOfGardenWindowsInTurns(benchmark::State& state, OnTop on_top) {
  OpenGardenWindows none(0, on_top);
  OpenGardenWindows eight(2, on_top);
  const auto turn = [](OpenGardenWindows& windows) {
    const double start = thread_cpu_seconds();
    for (int i = 0; i < kFramesInATurn; ++i) windows.frame();
    return thread_cpu_seconds() - start;
  };
  // Which goes first changes with each pair, so that neither always finds the caches as the other left them.
  std::vector<double> ratios;
  bool eight_first = false;
  for (auto _ : state) {
    const double first = turn(eight_first ? eight : none);
    const double second = turn(eight_first ? none : eight);
    ratios.push_back(eight_first ? first / second : second / first);
    eight_first = !eight_first;
  }
  const auto middle = ratios.begin() + static_cast<std::ptrdiff_t>(ratios.size() / 2);
  std::ranges::nth_element(ratios, middle);
  state.counters["ratio"] = *middle;
}
BENCHMARK_CAPTURE(FrameOfGardenWindowsInTurns, Raised, OnTop::DesignProposals)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(FrameOfGardenWindowsInTurns, BeneathSiteMap, OnTop::SiteFromMap)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace qm::ui
