/*
 * Starts renders of a simple box and follows each job by polling its status until it traces, ends
 * or starts again. The jobs run on while commands are answered, so the tests wait for a state
 * instead of trusting the reply to a command. Draft jobs of 16 samples are left to finish; best
 * jobs of 1,024 leave time to stop them, close their window or quit. Most cases run on both the
 * graphics card and the processor.
 */
#include <filesystem>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "fixtures/running_window.h"

// The Render window of the real program, on the software graphics driver, driven through the control port.
namespace qm {
namespace {

using testing::HasSubstr;

struct RenderWindow : testing::Test {
  /// A box on the ground, seen from above and to the side.
  static void draw_box(RunningWindow& window) {
    window.run("units", {{"length", "in"}});
    // The base runs from (-60, -40) to (60, 40), so the box stands centred on the origin.
    const Json base = window.run("rectangle", {{"corner", {-60, -40, 0}}, {"size", {120, 80}}});
    window.run("pushpull", {{"face", base["faces"][0]}, {"distance", 70}});
  }

  static Json status(RunningWindow& window) { return window.run("render_status"); }

  // Asks once more after the job has ended, so that the returned state holds its final figures. It
  // can't tell a new job from an old one that had already ended.
  static Json await_end(RunningWindow& window) {
    wait_until("the end of the render", [&] { return !status(window)["running"].get<bool>(); });
    return status(window);
  }

  // Makes sure that tracing is under way, so that a stop, close or quit meets a job in the middle
  // of its work.
  static void await_samples(RunningWindow& window) {
    wait_until("a first sample", [&] { return status(window)["samples"].get<int>() > 0; });
  }

  // The process id in the name ties the file to this one run of the program.
  std::string crash_file(const RunningWindow& window) const {
    return fmt::format("{}/crash-{}.qmo", desktop.home / VirtualDesktop::kRecoveryFolder, window.process.id());
  }

  VirtualDesktop desktop;
};

TEST_F(RenderWindow, TracesOnTheGraphicsCardAndSavesAPngThatOthersRead) {
  RunningWindow window(desktop);
  draw_box(window);
  EXPECT_EQ(status(window)["gpuAvailable"], true);
  const Json started =
      window.run("render_start", {{"gpu", true}, {"quality", "draft"}, {"width", 160}, {"height", 90}});
  // The whole reply is compared, so a field added to it must be added here as well.
  EXPECT_EQ(started, (Json{{"width", 160}, {"height", 90}, {"samples", 16}, {"device", "gpu"}}));
  EXPECT_EQ(window.inspect("/windows/render"), true);

  const Json done = await_end(window);
  EXPECT_EQ(done["done"], true);
  EXPECT_EQ(done["error"], nullptr);
  EXPECT_EQ(done["device"], "gpu");
  EXPECT_EQ(done["samples"], 16);
  EXPECT_EQ(done["target"], 16);
  EXPECT_EQ(done["size"], (Json{160, 90}));

  const std::string path = desktop.home / "box render.png";
  const Json saved = window.run("render_save", {{"path", path}});
  EXPECT_EQ(saved["path"], path);
  EXPECT_EQ(saved["bytes"], std::filesystem::file_size(path));
  // Another program reads the picture back and prints its size and format, so the check doesn't
  // lean on our own PNG code.
  ChildProcess identify({"identify", "-format", "%wx%h %m", path});
  EXPECT_EQ(identify.wait(), 0) << identify.errors();
  EXPECT_EQ(identify.output(), "160x90 PNG");
  EXPECT_THAT(window.inspect("/status/text").get<std::string>(), HasSubstr("Saved box render.png"));

  window.screenshot("render-window-light");
  window.run("theme_dark");
  window.screenshot("render-window-dark");
  EXPECT_EQ(window.quit(), 0);
}

TEST_F(RenderWindow, AJobStoppedMidwayReadsStoppedOnEitherDevice) {
  RunningWindow window(desktop);
  draw_box(window);
  // Both jobs run in one window, so the second also shows that a stopped job doesn't block the
  // next.
  for (const bool gpu : {true, false}) {
    window.run("render_start", {{"gpu", gpu}, {"quality", "best"}, {"width", 160}, {"height", 90}});
    await_samples(window);
    window.run("render_stop");
    const Json stopped = await_end(window);
    EXPECT_EQ(stopped["device"], gpu ? "gpu" : "cpu");
    // A stopped job counts as done and has no error; what sets it apart from a finished one is a
    // sample count below its target.
    EXPECT_EQ(stopped["done"], true);
    EXPECT_EQ(stopped["error"], nullptr);
    EXPECT_EQ(stopped["target"], 1024);
    EXPECT_LT(stopped["samples"].get<int>(), 1024);
    EXPECT_EQ(stopped["size"], (Json{160, 90})) << "the last picture stays";
  }
  EXPECT_EQ(window.quit(), 0);
}

TEST_F(RenderWindow, ClosingItEndsTheJob) {
  RunningWindow window(desktop);
  draw_box(window);
  for (const bool gpu : {true, false}) {
    window.run("render_start", {{"gpu", gpu}, {"quality", "best"}, {"width", 160}, {"height", 90}});
    await_samples(window);
    EXPECT_EQ(window.run("render_window", {{"open", false}})["open"], false);
    // The job stops at its next pass, far short of its 1,024 samples; how soon is the benchmark's to say, since a
    // busy machine stretches every step.
    const Json ended = await_end(window);
    EXPECT_EQ(ended["open"], false) << (gpu ? "gpu" : "cpu");
    EXPECT_LT(ended["samples"].get<int>(), 1024) << (gpu ? "gpu" : "cpu");
  }
  EXPECT_EQ(window.quit(), 0);
}

TEST_F(RenderWindow, LiveRendersAgainWhenTheCameraMoves) {
  RunningWindow window(desktop);
  draw_box(window);
  // A small draft picture, since this job has to run to its end twice.
  window.run("render_start", {{"gpu", false}, {"live", true}, {"quality", "draft"}, {"width", 64}, {"height", 36}});
  EXPECT_EQ(await_end(window)["samples"], 16);
  window.run("set_camera", {{"camera",
                             {{"eye", {300, -400, 250}},
                              {"target", {0, 0, 30}},
                              {"up", {0, 0, 1}},
                              {"projection", "Perspective"},
                              {"fov_deg", 35},
                              {"ortho_height", 400}}}});
  // The first job also ended at 16 samples. Without this wait, the next line could read that old
  // result and pass before the camera's move had started anything.
  wait_until("a new job", [&] { return status(window)["samples"].get<int>() < 16; });
  EXPECT_EQ(await_end(window)["samples"], 16);
  EXPECT_EQ(window.quit(), 0);
}

TEST_F(RenderWindow, QuittingWhileItTracesLeavesNoCrashFile) {
  // Quitting ends the program, so each device needs a window of its own.
  for (const bool gpu : {true, false}) {
    RunningWindow window(desktop);
    draw_box(window);
    // 640 × 360 is 16 times the pixels of the 160 × 90 pictures above, which makes it likelier
    // that the quit comes during a pass.
    window.run("render_start", {{"gpu", gpu}, {"quality", "best"}, {"width", 640}, {"height", 360}});
    await_samples(window);
    EXPECT_EQ(window.quit(), 0) << window.process.errors();
    EXPECT_FALSE(std::filesystem::exists(crash_file(window)));
  }
}

}  // namespace
}  // namespace qm
