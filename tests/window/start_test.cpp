/*
 * Starts the program under different conditions: without a display, with data from a former
 * product, with an older OpenGL, on a dense screen and left idle. The checks read exit codes,
 * printed text, files in a temporary home and the window's own state.
 */
#include <filesystem>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"

namespace qm {
namespace {

using testing::HasSubstr;

TEST(Start, AnswersItsOptionsWithoutADisplay) {
  const TempFolder home;
  // The data folder lies inside the temporary home, so one look at that home shows whether a run
  // wrote anything.
  const std::vector<std::string> bare{"HOME=" + home.path(), "QUILLMERE_DATA_DIR=" + home / "data",
                                      "XDG_CONFIG_HOME",     "DISPLAY",
                                      "WAYLAND_DISPLAY",     "XDG_RUNTIME_DIR",
                                      "SDL_VIDEODRIVER"};

  // Given both options, the program prints the version alone: the pattern must match the whole
  // output.
  ChildProcess version({program_path("quillmere"), "-h", "-V"}, bare);
  EXPECT_EQ(version.wait(), 0);
  EXPECT_THAT(version.output(), testing::MatchesRegex("quillmere [0-9.]+ \\(.*\\)\n"));
  // Both programs learn their commit in one way, and name the same one.
  ChildProcess cli_version({program_path("quillmere-cli"), "--version"}, bare);
  EXPECT_EQ(cli_version.wait(), 0);
  const std::string cli_line = cli_version.output();
  // Takes the 40 characters after the bracket, the length of a full Git hash. Forty zeros stand
  // for a build without a commit, which the window program shows as "dev".
  const std::string commit = cli_line.substr(cli_line.find('(') + 1, 40);
  EXPECT_THAT(version.output(), HasSubstr(commit == std::string(40, '0') ? "(dev" : "(" + commit));

  // 65536 is one above the highest port. The bad value costs a warning, and the help still ends
  // with 0.
  ChildProcess help({program_path("quillmere"), "--control", "65536", "--help"}, bare);
  EXPECT_EQ(help.wait(), 0);
  EXPECT_EQ(help.output(), "Usage: quillmere [FILE] [--sample] [--control PORT] [--version]\n");
  EXPECT_THAT(help.errors(), HasSubstr("--control: \"65536\" is not a port number; the control channel is off"));
  // This has to come before the next start, which fails but leaves a log in the data folder.
  EXPECT_TRUE(std::filesystem::is_empty(home.path()));

  ChildProcess window({program_path("quillmere")}, bare);
  EXPECT_EQ(window.wait(), 1);
  EXPECT_THAT(window.errors(), HasSubstr("Error: "));
  EXPECT_TRUE(home.has("data/logs/quillmere.log"));
}

TEST(Start, TakesOverTheFormerProductsDataAndKeepsItsOwnSettings) {
  VirtualDesktop desktop;
  desktop.home.write(".local/share/hexdune/templates/patio.hdn", "");
  // One good value and one of the wrong type: the theme must come across although its neighbour is
  // unusable.
  desktop.home.write(".config/ai.brindlewick.hexdune/hexdune.prefs", R"({"theme": "dark", "showAxes": "damaged"})");
  {
    RunningWindow window(desktop, {}, {"LC_ALL=nl_BE.UTF-8"});
    EXPECT_EQ(window.inspect("/theme"), "dark");
    EXPECT_EQ(window.inspect("/language"), "nl");
    window.run("toggle_axes");
    window.run("toggle_tray");
    EXPECT_EQ(window.quit(), 0);
  }
  EXPECT_TRUE(desktop.home.has(".local/share/quillmere/templates/patio.hdn"));
  EXPECT_THAT(desktop.home.read(VirtualDesktop::kLogFile), HasSubstr("(renamed product)"));

  RunningWindow window(desktop);
  const Json state = window.inspect("/ui");
  EXPECT_EQ(state["theme"], "dark");
  // One toggle led to false, so the damaged value had been taken as true. The old file must not
  // override this on the second start.
  EXPECT_EQ(state["showAxes"], false);
  EXPECT_EQ(state["showTray"], false);
}

TEST(Start, OpensWithoutOpenGL45) {
  VirtualDesktop desktop;
  // Makes Mesa report OpenGL 3.3, whatever it could really offer.
  RunningWindow window(desktop, {"--sample"}, {"MESA_GL_VERSION_OVERRIDE=3.3"});
  EXPECT_THAT(window.process.errors(), HasSubstr("the viewport draws on the CPU"));
  EXPECT_EQ(window.inspect("/title"), "Sample House - Quillmere");
  EXPECT_EQ(window.screenshot("without-gpu").width, 1440u);
}

TEST(Start, FollowsTheDensityOfTheScreen) {
  VirtualDesktop desktop(2);
  RunningWindow window(desktop);
  // The size is in points; at a density of 2 each point is two pixels wide.
  EXPECT_EQ(window.inspect("/window"), (Json{1440, 900}));
  EXPECT_EQ(window.inspect("/pixelsPerPoint"), 2);

  const Json box = window.inspect("/measurements/rect");
  window.click({box[0].get<double>() + 20, box[1].get<double>() + 10});
  window.press_keys({"2", "m"});
  window.await("/measurements/buffer", "2m");
}

TEST(Start, AnIdleWindowDrawsNothing) {
  VirtualDesktop desktop;
  RunningWindow window(desktop);
  wait_until("half a second without a frame", [&] {
    // Asking costs a frame itself. If the first answer is 40, then 41 means that nothing else was
    // drawn, while 42 makes the wait try again, which leaves room for the frames of starting up.
    const int before = window.inspect("/perf/frames");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    return window.inspect("/perf/frames") == before + 1;  // The one that answered.
  });
}

}  // namespace
}  // namespace qm
