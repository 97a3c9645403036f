#include <chrono>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"
#include "net/tests/fixtures/local_https_server.h"

// The Design Proposals window in the real program, with the AI designer's service on this machine.
namespace qm {
namespace {

using testing::HasSubstr;

constexpr double kMetre = 39.37007874015748;

struct DesignWindow : testing::Test {
  DesignWindow() {
    const Json ground =
        window.run("sandbox_from_scratch",
                   {{"origin", {0, 0, 0}}, {"size", {25 * kMetre, 40 * kMetre}}, {"spacing", 2.5 * kMetre}});
    window.run("tag_add", {{"name", "Terrain"}});
    window.run("tag_set", {{"tag", "Terrain"}, {"ids", {ground["group"]}}});
  }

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
  window.run("undo");
  EXPECT_THAT(window.run("design_list")["proposals"], testing::SizeIs(1));
}

TEST_F(DesignWindow, QuittingWhileTheAiDesignerThinksEndsAtOnce) {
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
