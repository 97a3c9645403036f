/*
 * Tests the render window together with the worker that traces its picture. A command or button
 * starts a job, the job reports through a shared progress record, and the window takes that up as
 * frames run, so most tests run frames until the status says that the job has ended. Sizes, the
 * status line, the scale and the lens are checked as plain functions first. Jobs on the processor
 * follow, with cancelling, live restarts, faults and the gate for building scenes, and the tests
 * at the end need a graphics card.
 */
#include "ui/render_window/render_window.h"

#include <chrono>
#include <mutex>
#include <thread>

#include <gmock/gmock.h>

#include "base/check.h"
#include "base/file.h"
#include "base/tests/fixtures/child_process.h"
#include "image/decode.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/render_window/lens_row.h"
#include "ui/render_window/render_jobs.h"
#include "ui/tests/fixtures/test_app.h"
#include "ui/tests/fixtures/viewport_app.h"
#include "ui/translations/tr.h"
#include "ui/viewport/picture.h"

namespace qm::ui {
namespace {

using testing::HasSubstr;

/// Runs frames until the window's job has ended.
Json run_to_end(TestApp& t) {
  wait_until("the end of the render", [&] {
    t.frame();
    return !render_status_value(t.app)["running"].get<bool>();
  });
  return render_status_value(t.app);
}

TEST(RenderWindowCommands, TheStatusBeforeAnyRenderAndTheRefusals) {
  TestApp t;
  const Json status = t.run("render_status");
  const std::pair<std::string_view, Json> expected[] = {
      {"open", false},  {"running", false}, {"samples", 0},          {"target", 0},     {"seconds", 0},
      {"done", false},  {"error", nullptr}, {"quality", "Draft"},    {"denoise", true}, {"live", false},
      {"useGpu", true}, {"device", "cpu"},  {"gpuAvailable", false}, {"size", nullptr},
  };
  for (const auto& [key, value] : expected) EXPECT_EQ(status[key], value) << key;
  // The count makes the table complete: a member added to the status fails here until it is listed
  // above.
  EXPECT_EQ(status.size(), std::size(expected));

  EXPECT_EQ(t.error("render_save", {{"path", t.folder / "x.png"}}), "nothing rendered yet");
  EXPECT_EQ(t.error("render_save"), "`path` is required");
  // The refusal quotes only the first 16 characters, just as they were given. The two spaces in
  // front count among them, so the text ends after "q".
  EXPECT_EQ(t.error("render_start", {{"quality", "  Photographic quality, please "}}),
            "unknown quality `  Photographic q` (draft, good, best)");
  EXPECT_EQ(t.run("render_status")["open"], false) << "a refused start opens nothing";

  const Json menus = t.call("menu.list");
  const auto window_menu = std::ranges::find(menus, Json("Window"), [](const Json& menu) { return menu["label"]; });
  ASSERT_NE(window_menu, menus.end());
  const Json& entries = (*window_menu)["children"];
  // Entries without a command, such as submenus, give null here, which matches nothing, where
  // plain indexing would fail.
  const auto entry =
      std::ranges::find(entries, Json("render_window"), [](const Json& e) { return e.value("command", Json()); });
  ASSERT_NE(entry, entries.end());
  EXPECT_EQ((*entry)["label"], "Render…");
  t.choose_action("render_window");
  EXPECT_TRUE(t.app.state<RenderWindow>().open);
  EXPECT_FALSE(t.widget("Save PNG…").enabled);
  EXPECT_TRUE(t.has("No image yet"));
  EXPECT_TRUE(t.has("Press Render to path-trace the current view"));
  EXPECT_EQ(t.run("render_window", {{"open", false}})["open"], false);
  // Text is no answer to a yes or no question, so the member counts as absent, and the command
  // without it opens the window.
  EXPECT_EQ(t.run("render_window", {{"open", "no"}})["open"], true);
}

TEST(RenderWindowCommands, StartTakesTheOptionsGivenWithTheirTypes) {
  TestApp t;
  // The quality is trimmed and read without regard to case. A side of 10 is raised to the least
  // allowed, 16, and `live` stays off because "yes" is not a boolean.
  t.run("render_start", {{"quality", " BEST "}, {"width", 10}, {"height", 10}, {"denoise", false}, {"live", "yes"}});
  RenderWindow& window = t.app.state<RenderWindow>();
  EXPECT_EQ(window.quality, 2u);
  EXPECT_EQ(window.custom_size, (ImagePixels{16, 16}));
  EXPECT_FALSE(window.denoise);
  EXPECT_FALSE(window.live);
  EXPECT_TRUE(window.open);
  // A size that equals one of the presets selects that preset and drops the custom size, so that
  // the box shows it by name.
  EXPECT_EQ(t.run("render_start", {{"width", 1280}, {"height", 720}})["width"], 1280);
  EXPECT_EQ(window.size_preset, 2u);
  EXPECT_FALSE(window.custom_size);
  // The negative height is no size, which leaves only a width. Sizes are taken in pairs, so the
  // choice made before stays.
  t.run("render_start", {{"width", 400}, {"height", -3}});
  EXPECT_EQ(window.size_preset, 2u) << "a width alone changes nothing";
  EXPECT_EQ(t.run("render_start", {{"quality", "good"}})["samples"], 128);
  // The job is larger now, with 128 samples, so it is stopped instead of waited for.
  t.run("render_stop");
  run_to_end(t);
}

TEST(RenderJobs, TheImageSizeComesFromTheOptionsOrTheViewport) {
  struct Case {
    std::size_t preset;
    std::optional<ImagePixels> custom;
    std::optional<kit::Rect> viewport;
    double pixels_per_point;
    ImagePixels size;
  };
  // The wide viewport measures 640.5 by 360 points. At 2 pixels per point that is 1281×720. A
  // scale of 0.1 comes out as if it were 0.25, which gives 160×90. The small one falls under the
  // least side and becomes 16×16, and without a viewport the size is 1280×720.
  const kit::Rect small{{0, 0}, {10, 10}}, wide{{100, 50}, {740.5, 410}};
  // The order of choice shows in the last two cases: a preset is taken whatever the viewport, and
  // a custom size goes before the preset, with each side held to 4096.
  for (const Case& c : {Case{0, {}, {}, 1, {1280, 720}}, Case{0, {}, small, 1, {16, 16}},
                        Case{0, {}, wide, 2, {1281, 720}}, Case{0, {}, wide, 0.1, {160, 90}},
                        Case{3, {}, small, 1, {1920, 1080}}, Case{4, ImagePixels{5000, 300}, wide, 1, {4096, 300}}}) {
    RenderWindow window;
    window.size_preset = c.preset;
    window.custom_size = c.custom;
    EXPECT_EQ(render_image_size(window, c.viewport, c.pixels_per_point), c.size) << c.preset;
  }
}

TEST(RenderWindowLayout, TheStatusLineAndTheImageScale) {
  RenderWindow window;
  EXPECT_EQ(render_status_line(window), "Press Render to path-trace the current view");
  window.job = RenderJob{.cancel = std::make_shared<std::atomic<bool>>(false)};
  window.samples = 37;
  window.target = 128;
  window.seconds = 12.3;
  window.device = "gpu";
  // The time left follows from the pace so far: 12.3 s for 37 samples is about 0.33 s each, and
  // the 91 still to come take some 30 s.
  EXPECT_EQ(render_status_line(window), "37 / 128 samples · 12.3 s · about 30 s left · GPU");
  // How a job ended is told by the samples alone: 37 of 128 means that it was stopped, and the
  // full 128 that it is done.
  window.finished = true;
  window.device = "cpu";
  EXPECT_EQ(render_status_line(window), "37 / 128 samples · 12.3 s · stopped");
  window.samples = 128;
  EXPECT_EQ(render_status_line(window), "128 / 128 samples · 12.3 s · done");

  // The image would fit ten times over, but it is enlarged no more than 4 times.
  EXPECT_EQ(render_image_scale({1000, 1000}, {100, 50}), 4);
  // To fit, this image would need a scale of about 0.037. The scale stops at 0.05, which gives a
  // width of 819.2, wider than the space of 600.
  EXPECT_DOUBLE_EQ(render_image_scale({600, 400}, {16384, 9000}) * 16384, 819.2);
  // The tighter side decides: 600 / 300 is 2 and 400 / 100 is 4, so the scale is 2.
  EXPECT_EQ(render_image_scale({600, 400}, {300, 100}), 2);
}

TEST(RenderWindowLens, TheFocusShownAndTheCaption) {
  const Camera camera{.eye = {0, -250, 0}, .target = {0, 0, 0}};
  // Without a distance of its own the lens focuses on the camera's target, here 250 from the eye.
  EXPECT_EQ(shown_focus(camera, {.f_stop = 4}, std::nullopt), 250);
  EXPECT_EQ(shown_focus(camera, {.f_stop = 4, .focus_distance = 2}, std::nullopt), 4);
  // The last argument is the value under the slider while it is dragged. It goes before the stored
  // 300 and is held to the upper limit of 40,000.
  EXPECT_EQ(shown_focus(camera, {.f_stop = 4, .focus_distance = 300}, 90'000.0), 40'000);
  // However short a stored distance, it is clamped; one that no lens can hold gives way to the camera's.
  EXPECT_EQ(shown_focus(camera, {.f_stop = 4, .focus_distance = 1e-13}, std::nullopt), 4);
  EXPECT_EQ(shown_focus(camera, {.focus_distance = std::nan("")}, std::nullopt), 250);
  EXPECT_NEAR(shown_focus(Camera{.eye = {1, 2, 3}, .target = {1, 2, 3}, .fov_deg = -5}, {}, std::nullopt), 801.56, 0.01)
      << "the default camera's distance";

  EXPECT_EQ(lens_caption(camera, {}), "38 mm lens (full frame)");
  // The focal length follows from the vertical angle on a frame 24 mm high: half of that, 12,
  // divided by the tangent of 45 degrees is 12 mm.
  EXPECT_EQ(lens_caption(Camera{.fov_deg = 90}, {}), "12 mm lens (full frame)");
  const Camera parallel{.projection = Projection::Parallel};
  // Only a lens with an f-stop asks for depth of field, which a parallel projection cannot give.
  // Without one the caption stays the usual one.
  EXPECT_EQ(lens_caption(parallel, {.f_stop = 2}), "parallel projection: no depth of field");
  EXPECT_EQ(lens_caption(parallel, {}), "38 mm lens (full frame)");
}

TEST(RenderWindowLens, TheFocusSliderSendsItsValueOnlyWhenTheDragEnds) {
  TestApp t;
  t.run("camera_lens", {{"f_stop", 2.8}});
  t.run("render_window");
  EXPECT_EQ(t.widget("hxd_render_fstop").value, "f/2.8");
  // Refers to the lens in the document, so the checks below can tell what has been committed from
  // what the slider merely shows.
  const Lens& lens = t.app.session.model.rendering.environment.lens;
  const kit::WidgetRecord slider = t.widget({kit::WidgetKind::Slider, "hxd_render_focus"});
  ASSERT_TRUE(slider.enabled);
  t.move_to(slider.rect.at({0.5, 0.5}));
  t.press();
  // Past the right end of the track on purpose: the value stops at the slider's maximum instead of
  // running on.
  t.move_to({slider.rect.max.x + 40, slider.rect.at({0.5, 0.5}).y});
  t.settle();
  EXPECT_EQ(t.widget({kit::WidgetKind::Slider, "hxd_render_focus"}).value, "40000");
  // The slider already shows 40000, but the document changes only on release, so one drag is one
  // edit.
  EXPECT_FALSE(lens.focus_distance);
  t.release();
  t.settle();
  EXPECT_EQ(lens.focus_distance, 40'000);

  // "Target" clears the stored distance, after which the focus follows the camera's target again.
  t.click("Target");
  EXPECT_FALSE(lens.focus_distance);
  // Without an f-stop everything is in focus, so the slider for the distance has nothing to set
  // and is disabled.
  t.choose("hxd_render_fstop", "Off");
  EXPECT_FALSE(lens.f_stop);
  EXPECT_FALSE(t.widget({kit::WidgetKind::Slider, "hxd_render_focus"}).enabled);
}

TEST(RenderJobs, AProcessorJobRendersToItsTargetAndIsSaved) {
  TestApp t;
  t.app.session.document_path = t.folder / "garden.qmo";
  // Held before its scene, so that a loaded machine's slow frames do not see the job end before the start is read.
  std::unique_lock held(*t.app.state<RenderWindow>().cpu_scene_gate);
  const Json started = t.run("render_start", {{"width", 40}, {"height", 20}});
  // No quality was given, so the job takes the 16 samples of the draft. The answer describes the
  // job before it has done any work.
  EXPECT_EQ(started, (Json{{"width", 40}, {"height", 20}, {"samples", 16}, {"device", "cpu"}}));
  EXPECT_EQ(t.status(), "Rendering 40×20…");
  held.unlock();
  const Json done = run_to_end(t);
  EXPECT_EQ(t.status(), "") << "the start's message goes with the job";
  EXPECT_EQ(done["done"], true);
  EXPECT_EQ(done["samples"], 16);
  EXPECT_EQ(done["size"], (Json{40, 20}));
  EXPECT_THAT(render_status_line(t.app.state<RenderWindow>()), HasSubstr("16 / 16 samples"));
  t.settle();
  EXPECT_TRUE(t.widget("Save PNG…").enabled);
  EXPECT_TRUE(t.has("Render"));

  // Queued beforehand, as the request for a file is answered during the click.
  t.file_answers.push_back(t.folder / "chosen.png");
  t.click("Save PNG…");
  ASSERT_EQ(t.file_requests.size(), 1u);
  // The document's name without its extension, followed by "render.png". Without a document the
  // name begins with "model", as the second request shows.
  EXPECT_EQ(t.file_requests[0].name, "garden render.png");
  EXPECT_EQ(t.status(), "Saved chosen.png");
  const RgbaImage saved = decode_image(read_file_limited(t.folder / "chosen.png", 1 << 20).value()).value();
  // PNG loses nothing, so the file read back must equal the picture in the window pixel for pixel.
  EXPECT_EQ(saved, *t.app.state<RenderWindow>().last_image);

  t.app.session.document_path.reset();
  t.click("Save PNG…");  // Cancelled, without a word.
  EXPECT_EQ(t.file_requests.at(1).name, "model render.png");
  EXPECT_EQ(t.status(), "Saved chosen.png");
}

// Opens the box and reads its choices from the widgets drawn, without choosing any of them.
std::vector<std::string> entries_of(TestApp& t, std::string_view combo) {
  t.click(std::string(combo));
  std::vector<std::string> labels;
  bool after_combo = false;  // The tray's lists come before it.
  for (const kit::WidgetRecord& record : t.context().widgets()) {
    after_combo |= record.kind == kit::WidgetKind::ComboBox && record.label == combo;
    // A popup that finds its width draws its entries twice.
    if (after_combo && record.kind == kit::WidgetKind::SelectableLabel && !std::ranges::count(labels, record.label)) {
      labels.push_back(record.label);
    }
  }
  // Closes the list and leaves the choice as it was, so that the next box can be opened.
  t.key(kit::Key::Escape);
  return labels;
}

TEST(RenderWindowLayout, TheChoicesAndTheirHints) {
  TestApp t;
  t.run("render_window");
  const std::pair<std::string, std::string> qualities[] = {{"Draft", "16 samples per pixel, 4 bounces"},
                                                           {"Good", "128 samples per pixel, 8 bounces"},
                                                           {"Best", "1024 samples per pixel, 12 bounces"}};
  for (const auto& [name, hint] : qualities) {
    t.click("hxd_render_quality");
    t.hover({kit::WidgetKind::SelectableLabel, name});
    // A hint appears only after the pointer has rested for a while, so time has to pass before it
    // is looked for.
    t.wait(1);
    EXPECT_TRUE(t.has(hint)) << name;
    t.click({kit::WidgetKind::SelectableLabel, name});
    EXPECT_EQ(t.run("render_status")["quality"], name);
  }
  EXPECT_THAT(entries_of(t, "hxd_render_size"),
              testing::ElementsAre("Viewport", "640 × 360", "1280 × 720", "1920 × 1080", "3840 × 2160"));
  EXPECT_THAT(entries_of(t, "hxd_render_fstop"),
              testing::ElementsAre("Off", "f/1.4", "f/2", "f/2.8", "f/4", "f/5.6", "f/8", "f/11", "f/16", "f/22"));
  EXPECT_FALSE(t.has("Use GPU")) << "without a graphics card";
}

TEST(RenderWindowLayout, ItFitsEveryScreenInEveryLanguage) {
  TestApp t;
  t.run("camera_lens", {{"f_stop", 5.6}});
  t.run("render_start", {{"width", 160}, {"height", 90}});
  // The job is finished first, so that the window is measured with its picture and a full status
  // line in place.
  run_to_end(t);
  for_every_screen(t, [&](const std::string& name) {
    EXPECT_THAT(t.widgets_outside_window(tr("render.title")), testing::IsEmpty()) << name;
    t.keep_picture("render-window-" + name);
  });
}

TEST(RenderJobs, StopAndCloseLeaveAProcessorJobStoppedWithItsLastPicture) {
  TestApp t;
  for (const bool close : {false, true}) {
    // At 1024 samples the job is long enough to be still under way when it is stopped.
    t.run("render_start", {{"quality", "best"}, {"width", 64}, {"height", 64}});
    // Stopping before the first picture would leave nothing to keep, so both a picture and a count
    // of samples must have reached the window.
    wait_until("a picture", [&] {
      t.frame();
      return t.app.state<RenderWindow>().last_image.has_value() && t.app.state<RenderWindow>().samples > 0;
    });
    // The two ways to end a job go through the same checks. They differ only in whether the window
    // is open afterwards, and in both the target stays 1024 while the samples fall short of it.
    t.run(close ? "render_window" : "render_stop", close ? Json{{"open", false}} : Json::object());
    const Json stopped = run_to_end(t);
    EXPECT_LT(stopped["samples"].get<int>(), 1024);
    EXPECT_EQ(stopped["target"], 1024);
    EXPECT_EQ(stopped["open"], !close);
    EXPECT_THAT(render_status_line(t.app.state<RenderWindow>()), HasSubstr("· stopped"));
  }
}

TEST(RenderJobs, LiveRestartsAtMostEveryFifthOfASecondWhileTheCameraMoves) {
  TestApp t;
  t.run("render_start", {{"live", true}, {"width", 16}, {"height", 16}});
  run_to_end(t);
  RenderWindow& window = t.app.state<RenderWindow>();
  // The start time serves as the mark of a job: whenever it changes, a new one has begun.
  std::vector<double> starts{window.start_ms};
  for (int frame = 0; frame < 60; ++frame) {
    // The camera moves before each frame, so every frame has a reason to restart, and only the
    // limit on the pace holds it back.
    model_mut(t.app.session).camera.eye.x += 1;
    t.frame();
    if (window.start_ms != starts.back()) starts.push_back(window.start_ms);
  }
  EXPECT_GE(starts.size(), 5u);
  // At least 200 ms lie between two starts. The small allowance is for rounding in the
  // subtraction.
  for (std::size_t i = 1; i < starts.size(); ++i) EXPECT_GE(starts[i] - starts[i - 1], 200 - 1e-9);
  run_to_end(t);

  // A closed window leaves the job alone.
  const double last = window.start_ms;
  t.run("render_window", {{"open", false}});
  model_mut(t.app.session).camera.eye.x += 1;
  // A second is five times the shortest gap between restarts, so a restart would have shown by
  // now.
  t.wait(1);
  EXPECT_EQ(window.start_ms, last);
}

TEST(RenderJobs, AFaultInsideTheRenderEndsTheJobWithItsMessage) {
  TestApp t;
  t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {100, 100}}});
  auto progress = std::make_shared<RenderProgress>(4);
  int repaints = 0;
  // The worker runs on the test's own thread, so its progress can be read without a lock once the
  // call is back. The repaint callback fails on its first call, where 0 > 0 does not hold, and
  // passes on the second. The worker has to catch the fault, record it, mark the job finished and
  // ask for a repaint once more.
  render_window_worker({.model = t.app.session.model,
                        .settings = {.width = 16, .height = 16, .samples = 4},
                        .progress = progress,
                        .cancel = std::make_shared<std::atomic<bool>>(false),
                        .repaint = [&] { QM_CHECK(repaints++ > 0); }});
  EXPECT_EQ(progress->error, "the renderer stopped unexpectedly");
  EXPECT_TRUE(progress->finished);
  EXPECT_EQ(repaints, 2) << "the window hears of the end";
}

TEST(RenderJobs, ProcessorJobsBuildTheirScenesOneAtATimeAndAReplacedOneBuildsNone) {
  TestApp t;
  t.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {100, 100}}});
  auto gate = std::make_shared<std::mutex>();
  // The test holds the gate itself, so the job cannot start on its scene until it is let in.
  std::unique_lock building(*gate);  // Another job's scene.
  auto progress = std::make_shared<RenderProgress>(4);
  auto cancel = std::make_shared<std::atomic<bool>>(false);
  // The model is copied into the thread's function, as the session's own belongs to the main
  // thread.
  std::jthread job([&, model = t.app.session.model] {
    render_window_worker({.model = model,
                          .settings = {.width = 16, .height = 16, .samples = 4},
                          .progress = progress,
                          .cancel = cancel,
                          .scene_gate = gate});
  });
  // Gives the worker time to get as far as the gate, so that the check below finds it waiting
  // there.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  const auto finished = [&] {
    // The worker writes to the record from its own thread, so it is read under its lock.
    const std::lock_guard held(progress->lock);
    return progress->finished;
  };
  EXPECT_FALSE(finished()) << "it waits for its turn";
  // The flag is set before the gate opens. When its turn comes the job is already cancelled, so it
  // ends without a scene, a sample, a picture or an error.
  cancel->store(true);
  building.unlock();
  job.join();
  EXPECT_TRUE(finished());
  EXPECT_EQ(progress->samples, 0u);
  EXPECT_FALSE(progress->error.has_value());
  EXPECT_FALSE(progress->image.has_value());
}

/// The whole window, on a graphics card; `drawn` once it has settled, else before its first frame.
class GpuRenderApp : private HiddenWindow, public TestApp {
 public:
  explicit GpuRenderApp(bool drawn = true, bool viewport_on_gpu = true)
      : HiddenWindow({800, 600}), TestApp({800, 600}) {
    // The app only borrows the window. `HiddenWindow` is the first base, so the window is made
    // before the app and destroyed after it.
    app.window = window.get();
    // Set ahead of the first frame, so that the viewport starts out on the path that the test asks
    // for.
    app.ui_state.prefs.use_gpu = viewport_on_gpu;
    if (drawn) settle();
  }
};

TEST(RenderJobs, TheFirstJobGoesToTheGraphicsCardWhereverTheViewportDraws) {
  // The card is the window's from the start, whether or not the viewport has drawn on it yet.
  for (const bool viewport_on_gpu : {true, false}) {
    GpuRenderApp t(false, viewport_on_gpu);
    EXPECT_EQ(render_status_value(t.app)["gpuAvailable"], true) << viewport_on_gpu;
    // `run_command` hands a refusal back as a value, so its text can be shown when the start
    // fails.
    const auto started = run_command(t.app, "render_start", {{"width", 32}, {"height", 18}});
    ASSERT_TRUE(started) << started.error();
    EXPECT_EQ(started->at("device"), "gpu") << viewport_on_gpu;
    const Json done = run_to_end(t);
    EXPECT_EQ(done["error"], nullptr) << viewport_on_gpu;
    EXPECT_EQ(done["samples"], 16) << viewport_on_gpu;
    // The preference decides only where the viewport draws. With it off the job still ran on the
    // card while the viewport stayed on the processor.
    EXPECT_EQ(draw_path(t.app), viewport_on_gpu ? DrawPath::Gpu : DrawPath::Cpu);
  }
}

TEST(RenderJobs, AGraphicsCardJobStoppedWhileItsSceneBuildsTracesOneSample) {
  GpuRenderApp t;
  ASSERT_EQ(t.run("render_status")["gpuAvailable"], true);
  ASSERT_TRUE(run_command(t.app, "render_start", {{"width", 32}, {"height", 18}}));
  EXPECT_EQ(t.status(), "Rendering 32×18 on the GPU…");
  // Follows the start directly, with no frame in between, so the cancel arrives while the scene is
  // being built.
  ASSERT_TRUE(run_command(t.app, "render_stop", Json()));
  const Json stopped = run_to_end(t);
  EXPECT_EQ(t.status(), "");
  EXPECT_EQ(stopped["device"], "gpu");
  EXPECT_EQ(stopped["error"], nullptr);
  // Even a job stopped this early traces one sample, so there is a picture of the full 32×18 to
  // show.
  EXPECT_EQ(stopped["samples"], 1);
  EXPECT_EQ(stopped["target"], 16);
  EXPECT_EQ(stopped["size"], (Json{32, 18}));
  EXPECT_THAT(render_status_line(t.app.state<RenderWindow>()), HasSubstr("1 / 16 samples"));
  EXPECT_THAT(render_status_line(t.app.state<RenderWindow>()), HasSubstr("stopped · GPU"));

  // The card's limits fail a job without handing it to the processor.
  EXPECT_EQ(t.run("render_start", {{"width", 3840}, {"height", 2160}})["device"], "gpu");
  // Takes the place of the job's own message. When a job ends it clears the status line only if
  // its message is still the one shown.
  set_status_quiet(t.app, "Saved garden.qmo");
  const Json refused = run_to_end(t);
  EXPECT_EQ(t.status(), "Saved garden.qmo") << "a later message stays";
  EXPECT_THAT(refused["error"].get<std::string>(), HasSubstr("3840×2160 is too large"));
  EXPECT_EQ(refused["device"], "gpu");

  // Switched off, the card is left alone.
  EXPECT_EQ(t.run("render_start", {{"gpu", false}, {"width", 16}, {"height", 16}})["device"], "cpu");
  EXPECT_EQ(run_to_end(t)["device"], "cpu");
}

}  // namespace
}  // namespace qm::ui
