/*
 * Opens the proposals window by command, has it make one proposal for each of two styles, and then
 * works it as a user would, with wheel and clicks. The cards are found by searching a screenshot
 * for their white plans, and the outcome is read back through `design_list`. A local server stands
 * in for the AI service, and its address reaches the program through the environment. The last
 * test leaves a request to it unanswered and quits.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <vector>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"
#include "net/tests/fixtures/local_https_server.h"

// The Design Proposals window in the real program, with the AI designer's service on this machine.
namespace qm {
namespace {

using testing::HasSubstr;

// Model lengths to a metre: the ground's 25 m side is about 984.25 long in the model.
constexpr double kMetre = 39.37007874015748;

struct DesignWindow : testing::Test {
  DesignWindow() {
    // The proposals start from this ground: 10 by 16 squares of 2.5 m, in a group that carries the
    // tag `Terrain`.
    const Json ground =
        window.run("sandbox_from_scratch",
                   {{"origin", {0, 0, 0}}, {"size", {25 * kMetre, 40 * kMetre}}, {"spacing", 2.5 * kMetre}});
    window.run("tag_add", {{"name", "Terrain"}});
    window.run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
  }

  // Must come before the window, whose environment needs the server's address; it also outlives
  // the window on the way down.
  LocalHttpsServer service;
  VirtualDesktop desktop;
  RunningWindow window{desktop, {}, {"QUILLMERE_DESIGN_SERVER=" + service.http_base()}};
};

TEST_F(DesignWindow, ItsCommandAndItsButtonsMakeProposalsInBothThemes) {
  EXPECT_EQ(window.run("design_window", {{"styles", {"cottage", "family"}}})["styles"], (Json{"cottage", "family"}));
  window.await("/windows/design", true);
  window.screenshot("design-window-light");
  EXPECT_THAT(window.run("design_window", {{"propose", true}})["made"], testing::SizeIs(2));
  window.run("theme_dark");
  window.await("/theme", "dark");
  window.screenshot("design-window-dark");
  window.run("design_window", {{"open", false}});
  window.await("/windows/design", false);
  // One command made both proposals, yet one undo takes back just the second.
  window.run("undo");
  EXPECT_THAT(window.run("design_list")["proposals"], testing::SizeIs(1));
}

/// The middle of each card's plan, top to bottom: the plan's white square is the only white taller than 110 pixels.
std::vector<Vec2> plan_centres(const RgbaImage& shot) {
  std::vector<Vec2> centres;
  for (std::uint32_t x = 0; x < shot.width; ++x) {
    std::uint32_t run = 0;
    // Runs one step past the last row, where the null pixel ends a run that touches the bottom
    // edge.
    for (std::uint32_t y = 0; y <= shot.height; ++y) {
      const std::uint8_t* pixel = y < shot.height ? shot.at(x, y) : nullptr;
      if (pixel && pixel[0] == 255 && pixel[1] == 255 && pixel[2] == 255) {
        ++run;
        continue;
      }
      // A run of 120 that ends at y = 400 covers rows 280 to 399, so its middle is 340.
      const double middle = y - run / 2.0;
      // Neighbouring columns of one square give nearly the same middle, so a middle within 40 of a
      // known one is skipped. Longer runs, such as a white panel, are passed over.
      if (run > 110 && run <= 132 &&
          std::ranges::none_of(centres, [&](Vec2 c) { return std::abs(c.y - middle) < 40; })) {
        // The scan goes from left to right, so x is near the square's left edge, and 60 more lands
        // about halfway across.
        centres.push_back({x + 60.0, middle});
      }
      run = 0;
    }
  }
  std::ranges::sort(centres, {}, &Vec2::y);
  return centres;
}

TEST_F(DesignWindow, ACardShownAsItWasPaintedStillTakesAClick) {
  window.run("design_window", {{"styles", {"cottage", "family"}}});
  window.await("/windows/design", true);
  window.run("design_window", {{"propose", true}});
  const auto visible = [&] {
    std::vector<bool> shown;
    const Json list = window.run("design_list");
    for (const Json& proposal : list["proposals"]) shown.push_back(proposal["visible"] == true);
    return shown;
  };
  // The newest proposal is shown and the earlier one hidden.
  ASSERT_EQ(visible(), (std::vector<bool>{false, true}));
  // The cards lie below the wishes: the wheel brings them into sight. Then nothing moves until the pointer comes back.
  window.move_pointer({700, 400});
  // Button 5 is one notch of the wheel downwards; it goes to whatever lies under the pointer,
  // hence the move before it.
  for (int i = 0; i < 10; ++i) desktop.input({"click", "5"});
  window.settle();
  // Leaves the cards and lets the frames settle, so that the picture and the clicks meet cards at
  // rest.
  window.move_pointer({20, 600});
  for (int i = 0; i < 3; ++i) window.settle();
  const std::vector<Vec2> plans = plan_centres(window.screenshot("design-cards"));
  ASSERT_EQ(plans.size(), 2U);

  // The first proposal's scene was saved before the second was made, so it shows both.
  window.click(plans[0]);
  wait_until("the first proposal shown", [&] { return visible() == std::vector<bool>{true, false}; });
  // The same rest before the second click, which uses a position from the first screenshot: the
  // cards must not have moved since.
  window.move_pointer({20, 600});
  for (int i = 0; i < 3; ++i) window.settle();
  window.click(plans[1]);
  wait_until("the second proposal shown", [&] { return visible() == std::vector<bool>{false, true}; });
}

TEST_F(DesignWindow, QuittingWhileTheAiDesignerThinksEndsAtOnce) {
  // The server takes the request and never answers, so the program is still waiting when it is
  // told to quit.
  service.route("/api/design/v1/advice", {{"do", "hang"}});
  EXPECT_EQ(window.run("design_window", {{"ask_ai", true}}), (Json{{"asking", true}}));
  EXPECT_THAT(window.inspect("/status").dump(), HasSubstr("Asking the AI designer"));
  window.screenshot("design-window-asking");
  const auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(window.quit(), 0);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
}

}  // namespace
}  // namespace qm
