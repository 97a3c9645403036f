#include <chrono>
#include <filesystem>
#include <thread>

#include <gmock/gmock.h>

#include "base/tests/fixtures/sanitizers.h"
#include "fixtures/running_window.h"
#include "image/encode.h"

// The path-traced preview in the real window: on the graphics card where it can, else on the processor.
namespace qm {
namespace {

using testing::HasSubstr;

/// A small window, so that the software graphics device traces its view in seconds, with a box in the middle.
void box_in_view(RunningWindow& window, int width = 800, int height = 520) {
  window.call("ui.resize", {{"width", width}, {"height", height}});
  window.await("/window", {width, height});
  window.run("units", {{"length", "in"}});
  const Json base = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {400, 320}}});
  window.run("pushpull", {{"face", base["faces"][0]}, {"distance", 240}});
  window.run("zoom_extents");
}

/// The software graphics driver keeps what it compiled here, beside the program, so that only the first test of a
/// build waits for the tracer's programs to compile.
std::vector<std::string> shader_cache() {
  return {"MESA_SHADER_CACHE_DIR=" +
          (std::filesystem::path(program_path("quillmere")).parent_path() / "mesa-cache").string()};
}

Json path_trace(RunningWindow& window) { return window.inspect("/viewport/pathTrace"); }

/// Waits until the preview's status has `key` at `value`.
void await_trace(RunningWindow& window, const std::string& key, const Json& value) {
  window.await("/viewport/pathTrace/" + key, value);
}

/// The share of pixels in which two pictures of one size differ by more than a little.
double differing_share(const RgbaImage& a, const RgbaImage& b) {
  std::size_t differ = 0;
  for (std::size_t i = 0; i + 3 < a.pixels.size() && i + 3 < b.pixels.size(); i += 4) {
    int most = 0;
    for (int c = 0; c < 3; ++c) most = std::max(most, std::abs(int{a.pixels[i + c]} - int{b.pixels[i + c]}));
    differ += most > 24;
  }
  return static_cast<double>(differ) / static_cast<double>(a.pixels.size() / 4);
}

/// Frames drawn in half a second, besides the one that answers.
int frames_in_half_a_second(RunningWindow& window) {
  const int before = window.inspect("/perf/frames");
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  return window.inspect("/perf/frames").get<int>() - before - 1;
}

TEST(TracePreview, OnTheGraphicsCardItTracesTheViewToItsTargetThenRestsAndStartsAgainAfterAnEdit) {
  VirtualDesktop desktop;
  RunningWindow window(desktop, {}, shader_cache());
  box_in_view(window);
  EXPECT_EQ(window.inspect("/viewport/gpuPathTracer"), true);
  const RgbaImage raster = window.screenshot("trace-preview-raster");

  const Json on = window.run("toggle_path_traced_preview", {{"on", true}, {"samples", 16}});
  EXPECT_EQ(on["on"], true);
  EXPECT_EQ(on["preparing"], true);
  EXPECT_EQ(on["device"], Json());
  EXPECT_EQ(window.inspect("/status/text"), "Path traced preview on");
  await_trace(window, "device", "gpu");
  await_trace(window, "done", true);
  const Json done = path_trace(window);
  EXPECT_EQ(done["samples"], 16);
  EXPECT_EQ(done["denoised"], true);
  EXPECT_EQ(done["error"], Json());
  const Json pixels = window.inspect("/viewport/pixels");
  EXPECT_EQ(done["size"], pixels) << "a view this small is traced whole";
  const RgbaImage traced = window.screenshot("trace-preview-gpu");
  EXPECT_GT(differing_share(raster, traced), 0.05);
  // A finished preview draws no frames; the status bar still takes its message away after a while.
  wait_until("half a second without a frame", [&] { return frames_in_half_a_second(window) == 0; });

  window.run("select_all");
  window.run("move", {{"vector", {0, 0, 60}}});
  wait_until("the preview starting again", [&] { return path_trace(window)["samples"] < 16; });
  window.screenshot("trace-preview-updated");
  await_trace(window, "done", true);

  EXPECT_EQ(window.run("toggle_path_traced_preview")["on"], false);
  EXPECT_EQ(window.inspect("/status/text"), "Path traced preview off");
  EXPECT_EQ(path_trace(window)["device"], Json());
  EXPECT_EQ(window.quit(), 0);
}

TEST(TracePreview, OnTheProcessorAViewOf1280By720TracesAt400By225AndQuittingMidTraceEndsCleanly) {
  VirtualDesktop desktop;
  RunningWindow window(desktop);
  box_in_view(window, 1440, 900);
  // The window grows by what the view lacks.
  const Json pixels = window.inspect("/viewport/pixels");
  const int width = 1440 + 1280 - pixels[0].get<int>(), height = 900 + 720 - pixels[1].get<int>();
  window.call("ui.resize", {{"width", width}, {"height", height}});
  window.await("/viewport/pixels", {1280, 720});

  window.run("toggle_path_traced_preview", {{"device", "cpu"}, {"samples", 65'536}});
  EXPECT_EQ(path_trace(window)["on"], false) << "options alone leave it off";
  window.run("toggle_path_traced_preview");
  await_trace(window, "device", "cpu");
  EXPECT_EQ(path_trace(window)["size"], Json({400, 225}));
  wait_until("a few samples", [&] { return path_trace(window)["samples"] >= 2; });
  window.screenshot("trace-preview-cpu");
  EXPECT_EQ(path_trace(window)["done"], false);

  EXPECT_EQ(window.quit(), 0);
  EXPECT_THAT(window.process.errors(), testing::Not(HasSubstr("crash")));
  const std::filesystem::path recovery = desktop.home / std::string(VirtualDesktop::kRecoveryFolder);
  if (std::filesystem::exists(recovery)) {
    for (const auto& entry : std::filesystem::directory_iterator(recovery)) {
      EXPECT_THAT(entry.path().filename().string(), testing::Not(testing::StartsWith("crash-")));
    }
  }
}

TEST(TracePreview, ASceneBeyondTheGraphicsCardsStorageIsTracedOnTheProcessorAndSaysWhyOnce) {
  if (under_a_sanitizer()) GTEST_SKIP() << "under a sanitizer a sky this big takes longer than the port waits";
  VirtualDesktop desktop;
  // The graphics card's tracer keeps a sky of 4096 × 2065 texels as it is, since its height is odd: 129 MiB of texels
  // in the one storage block of the environment, which holds 128 MiB.
  const FloatImage sky{4096, 2065, std::vector<float>(std::size_t{3} * 4096 * 2065, 0.5f)};
  const std::string path = desktop.home.write("sky.hdr", text_of(encode_image_hdr(sky).value()));
  RunningWindow window(desktop, {}, shader_cache());
  box_in_view(window);
  window.run("environment", {{"hdri", {{"path", path}}}});
  window.run("toggle_path_traced_preview", {{"on", true}, {"samples", 2}});
  await_trace(window, "device", "cpu");
  await_trace(window, "done", true);
  EXPECT_EQ(path_trace(window)["error"], Json());
  window.screenshot("trace-preview-fallback");
  EXPECT_EQ(window.quit(), 0);
  const std::string log = desktop.home.read(VirtualDesktop::kLogFile);
  const std::string reason = "path-traced preview falls back to the CPU: the scene needs a ";
  ASSERT_THAT(log, HasSubstr(reason));
  EXPECT_EQ(log.find(reason), log.rfind(reason)) << "logged once";
  EXPECT_THAT(log, HasSubstr("MB buffer; this graphics device allows 128 MB"));
}

}  // namespace
}  // namespace qm
