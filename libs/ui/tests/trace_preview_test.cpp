/*
 * Tests the path traced preview of the viewport, on the processor and on the graphics card. A
 * frame first hands the model and its revision to update_scene, which builds in the background,
 * then asks for a picture with cpu_picture, or with gpu_request and GpuPreview::frame. Since that
 * work runs on other threads, the tests repeat frames until a condition holds instead of expecting
 * an answer at once. Options, status and errors are read from the one TracePreview that all these
 * calls share.
 */
#include "ui/viewport/trace_preview.h"

#include <bit>
#include <chrono>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include "desktop/frame.h"
#include "json/json.h"
#include "model/tests/fixtures/shapes.h"
#include "ui/tests/fixtures/viewport_app.h"

namespace qm::ui {
namespace {

using testing::HasSubstr;

// The camera stands outside the box and looks at its centre, {50, 40, 30}, so the box is in view.
Model box_model() {
  Model model;
  add_box(model.root, {0, 0, 0}, {100, 80, 60});
  model.camera = {.eye = {-300, -400, 250}, .target = {50, 40, 30}};
  return model;
}

/// Frames until `done` holds, as the viewport would run them; false when it never does.
bool frames_until(const std::function<bool()>& frame) {
  // Up to 20,000 tries with a millisecond between them allow at least 20 seconds. The callback is
  // run anew for each try, so it may do the work of a frame as well as test a condition.
  for (int i = 0; i < 20'000; ++i) {
    if (frame()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return false;
}

TEST(TracePreview, OptionsAreReadInOrderAndTheFirstBadOneEndsTheReading) {
  TracePreview preview;
  struct Case {
    Json params;
    std::string error;
  };
  // Types are as strict as ranges: 4.0 is refused although it is a whole number, 1 is no boolean,
  // and "GPU" fails because device names are matched with their case.
  for (const Case& c : {
           Case{{{"samples", 0}}, "`samples` must be 1…65536"},
           Case{{{"samples", 65'537}}, "`samples` must be 1…65536"},
           Case{{{"samples", 4.0}}, "`samples` must be 1…65536"},
           Case{{{"samples", -1}}, "`samples` must be 1…65536"},
           Case{{{"bounces", 65}}, "`bounces` must be 0…64"},
           Case{{{"device", "GPU"}}, R"(`device` must be "auto", "gpu" or "cpu")"},
           Case{{{"device", 1}}, R"(`device` must be "auto", "gpu" or "cpu")"},
           Case{{{"denoise", "yes"}}, "`denoise` must be true or false"},
           Case{{{"on", 1}}, "`on` must be true or false"},
       }) {
    EXPECT_EQ(preview.set_options(c.params).error(), c.error) << c.params.dump();
  }
  EXPECT_FALSE(preview.options().on);

  // Options read before the bad one have already been stored and stay: samples becomes 64, while
  // bounces keeps its default of 8.
  EXPECT_EQ(preview.set_options({{"samples", 64}, {"bounces", 65}}).error(), "`bounces` must be 0…64");
  EXPECT_EQ(preview.options().samples, 64u);
  EXPECT_EQ(preview.options().bounces, 8u);

  // Both ends of the ranges are allowed: 65,536 samples and 0 bounces.
  ASSERT_TRUE(preview.set_options({{"samples", 65'536}, {"bounces", 0}, {"device", "cpu"}, {"denoise", false}}));
  EXPECT_EQ(preview.options().samples, 65'536u);
  EXPECT_EQ(preview.options().bounces, 0u);
  EXPECT_TRUE(preview.options().force_cpu);
  EXPECT_FALSE(preview.options().denoise);
  EXPECT_FALSE(preview.options().on) << "settings alone keep the preview as it was";
  EXPECT_TRUE(preview.set_options({{"device", "auto"}}));
  EXPECT_FALSE(preview.options().force_cpu);
}

TEST(TracePreview, WithoutOnItTogglesUnlessGivenOtherOptions) {
  TracePreview preview;
  // A null request carries no options and so toggles the preview on. The status read straight
  // afterwards shows the defaults, with no device and no picture size yet.
  const Json status = preview.set_options(Json()).value();
  EXPECT_TRUE(preview.options().on);
  EXPECT_EQ(status["on"], true);
  EXPECT_EQ(status["preparing"], true);
  EXPECT_EQ(status["device"], Json());
  EXPECT_EQ(status["samples"], 0);
  EXPECT_EQ(status["target"], 256);
  EXPECT_EQ(status["bounces"], 8);
  EXPECT_EQ(status["size"], Json({0, 0}));
  EXPECT_EQ(status["error"], Json());
  // Another option without "on" leaves the switch alone, whereas an empty object or an empty array
  // counts as no options and toggles it.
  EXPECT_TRUE(preview.set_options({{"samples", 64}}));
  EXPECT_TRUE(preview.options().on);
  EXPECT_TRUE(preview.set_options(Json::object()));
  EXPECT_FALSE(preview.options().on);
  EXPECT_TRUE(preview.set_options(Json::array()));
  EXPECT_TRUE(preview.options().on);
  // An explicit "on" sets the state instead of flipping it, so sending true twice is harmless.
  EXPECT_TRUE(preview.set_options({{"on", true}}));
  EXPECT_TRUE(preview.options().on);
  EXPECT_EQ(preview.set_options({{"on", false}}).value()["preparing"], false);
}

TEST(TracePreview, EachRoadScalesTheViewDownToItsMostPixels) {
  struct Case {
    std::uint32_t width, height;
    std::uint64_t most;
    PreviewSize size;
  };
  // The shape is kept while the pixels are brought under the limit: 1920×1080 becomes 400×225,
  // which is 90,000 pixels, for the processor and 1280×720 for the card. 300×300 is also 90,000
  // and passes unchanged. An empty view becomes 1×1, so a picture never has a side of zero.
  for (const Case c :
       {Case{1920, 1080, kCpuPreviewPixels, {400, 225}}, Case{1920, 1080, kGpuPreviewPixels, {1280, 720}},
        Case{1280, 720, kCpuPreviewPixels, {400, 225}}, Case{1280, 720, kGpuPreviewPixels, {1280, 720}},
        Case{300, 300, kCpuPreviewPixels, {300, 300}}, Case{0, 0, kCpuPreviewPixels, {1, 1}}}) {
    EXPECT_EQ(preview_size(c.width, c.height, c.most), c.size) << c.width << "×" << c.height;
  }
}

TEST(TracePreview, KeysHashTheirWordsAndBeginWithTheCamera) {
  // Worked out apart from the program.
  EXPECT_EQ(preview_view_key({}), 0xcbf29ce484222325u);
  const std::uint64_t words[]{1, 2, 3};
  EXPECT_EQ(preview_view_key(words), 0x6da0eea95f45479eu);
  const std::uint64_t all_ones[]{~std::uint64_t{0}};
  EXPECT_EQ(preview_view_key(all_ones), 0x509c41b1fd1c4bf5u);

  const Camera camera{.eye = {1, 2, 3}, .target = {4, 5, 6}, .up = {0, 0, 1}, .fov_deg = 35, .ortho_height = 400};
  // Eye, target and up give nine numbers, then come the field of view, the parallel height and the
  // projection: 12 words. The numbers go in as their exact bits, so even the smallest camera
  // movement makes another key.
  const std::vector<std::uint64_t> start = preview_key_start(camera);
  ASSERT_EQ(start.size(), 12u);
  EXPECT_EQ(start[0], std::bit_cast<std::uint64_t>(1.0));
  EXPECT_EQ(start[10], std::bit_cast<std::uint64_t>(400.0));
  EXPECT_EQ(start[11], 0u);
  Camera parallel = camera;
  parallel.projection = Projection::Parallel;
  EXPECT_EQ(preview_key_start(parallel)[11], 1u);

  const Model model = box_model();
  // The revision stays at 3 while the environment changes, so the key has to take in rendering
  // settings as well as the revision; otherwise the preview would go on showing the old light.
  Model brighter = model;
  brighter.rendering.environment.intensity = 2;
  EXPECT_EQ(preview_scene_key(3, model), preview_scene_key(3, model));
  EXPECT_NE(preview_scene_key(3, model), preview_scene_key(4, model));
  EXPECT_NE(preview_scene_key(3, model), preview_scene_key(3, brighter));
}

/// The preview on the processor, stepped as the viewport steps it, with a wake that counts.
struct CpuPreview {
  // Four samples and two bounces keep the tracing short, and naming the processor makes the result
  // independent of a graphics card. value() throws if the options are refused.
  CpuPreview() { preview.set_options({{"on", true}, {"device", "cpu"}, {"samples", 4}, {"bounces", 2}}).value(); }

  /// One frame of the viewport; true once the picture is finished.
  bool frame(const Model& model, std::uint64_t revision) {
    // The scene must be brought up to date before the picture is asked for, because the picture is
    // traced from it.
    preview.update_scene(model, revision, 0, true);
    // The clock is made up and moves 16 with each frame, so the time told to the preview does not
    // depend on how fast the test runs.
    now += 16;
    picture = preview.cpu_picture(model, 240, 180, now, [this] { ++wakes; });
    return !preview.busy();
  }

  TracePreview preview;
  double now = 0;
  // Whatever cpu_picture returned last; it is not owned here and may be null.
  const kit::Texture* picture = nullptr;
  // Atomic because the wake is called on the tracing thread while the test reads the count on its
  // own.
  std::atomic<int> wakes = 0;
};

TEST(TracePreview, OnTheProcessorItPreparesTracesToItsTargetAndDenoises) {
  const Model model = box_model();
  CpuPreview cpu;
  EXPECT_TRUE(cpu.preview.busy());
  EXPECT_EQ(cpu.preview.status_text(), "Path traced preview: preparing the scene…");
  ASSERT_TRUE(frames_until([&] { return cpu.frame(model, 1); }));
  ASSERT_TRUE(cpu.picture);
  EXPECT_EQ(cpu.picture->size(), Vec2(240, 180));
  // Each of the four passes has to wake the window at least once, or a pass could finish without
  // being drawn.
  EXPECT_GE(cpu.wakes, 4);
  const Json status = cpu.preview.status_value();
  EXPECT_EQ(status["device"], "cpu");
  EXPECT_EQ(status["samples"], 4);
  EXPECT_EQ(status["done"], true);
  EXPECT_EQ(status["denoised"], true);
  EXPECT_EQ(status["preparing"], false);
  EXPECT_EQ(cpu.preview.status_text(), "Path traced (CPU) · 4 / 4 samples · denoised");

  // Without denoising, a finished picture is only done; the new options restart it, and its passes give the texture
  // new pixels.
  const std::shared_ptr<const desktop::TextureData> shown = cpu.picture->data();
  // Holding the shared data lets the test tell new pixels in the same texture, where the pointer
  // stays and the version rises, from a new texture.
  const std::uint64_t version = shown->version;
  cpu.preview.set_options({{"denoise", false}}).value();
  ASSERT_TRUE(frames_until([&] { return cpu.frame(model, 1); }));
  EXPECT_EQ(cpu.picture->data(), shown);
  EXPECT_GT(shown->version, version);
  EXPECT_EQ(cpu.preview.status_text(), "Path traced (CPU) · 4 / 4 samples · done");
  EXPECT_EQ(cpu.preview.status_value()["denoised"], false);
}

TEST(TracePreview, TheCardsFormOfTheSceneIsMadeOnlyOnceTheCardMayTrace) {
  const Model model = box_model();
  CpuPreview cpu;
  ASSERT_TRUE(frames_until([&] { return cpu.frame(model, 1); }));
  EXPECT_FALSE(cpu.preview.gpu_request(model, 64, 48, 0)) << "the processor's scene has no form for the card";

  // Let onto the card, the same scene is kept and only its form for the card is made.
  cpu.preview.set_options({{"device", "auto"}}).value();
  // True means something is still being built, here the card's form. The scene itself is there
  // already, which is why "preparing" stays false.
  EXPECT_TRUE(cpu.preview.update_scene(model, 1, 0, true));
  EXPECT_EQ(cpu.preview.status_value()["preparing"], false);
  // Until that form arrives, the processor goes on tracing the scene it has, and the picture stays in sight.
  EXPECT_FALSE(cpu.preview.use_gpu(true));
  ASSERT_TRUE(cpu.preview.cpu_picture(model, 240, 180, cpu.now += 16, [] {}));
  EXPECT_THAT(cpu.preview.status_text(), testing::AllOf(HasSubstr("Path traced (CPU)"), HasSubstr("· updating…")));
  // Calling update_scene again is also what collects the finished form, so the wait has to go
  // through it.
  ASSERT_TRUE(frames_until([&] { return !cpu.preview.update_scene(model, 1, 0, true); }));
  EXPECT_TRUE(cpu.preview.use_gpu(true));
  const std::optional<GpuPreviewRequest> request = cpu.preview.gpu_request(model, 64, 48, 0);
  ASSERT_TRUE(request);
  // The box has six faces of two triangles each.
  EXPECT_EQ(request->scene->triangle_count, 12u);

  // A viewport that cannot trace on the card asks for no form, and an edit then builds the scene without it.
  EXPECT_FALSE(cpu.preview.update_scene(model, 1, 0, false));
  ASSERT_TRUE(frames_until([&] { return !cpu.preview.update_scene(model, 2, 0, false); }));
  EXPECT_FALSE(cpu.preview.gpu_request(model, 64, 48, 0));
}

TEST(TracePreview, AnEditRebuildsTheSceneWhileTheOldOneIsShownThenStartsAgain) {
  Model model = box_model();
  CpuPreview cpu;
  ASSERT_TRUE(frames_until([&] { return cpu.frame(model, 1); }));
  add_box(model.root, {200, 0, 0}, {260, 60, 60});
  // The new revision announces the edit; the model and the preview have no other link that would
  // tell it.
  EXPECT_TRUE(cpu.preview.update_scene(model, 2, 0, true));
  EXPECT_THAT(cpu.preview.status_text(), HasSubstr("4 / 4 samples · denoised · updating…"));
  EXPECT_TRUE(cpu.preview.busy());
  EXPECT_TRUE(cpu.picture) << "the old picture stays while the new scene is built";
  ASSERT_TRUE(frames_until([&] { return !cpu.preview.update_scene(model, 2, 0, true); }));
  // The first frame with the new scene starts counting samples again, so fewer than the earlier
  // four are reported.
  cpu.frame(model, 2);
  EXPECT_LT(cpu.preview.status_value()["samples"], 4);
  ASSERT_TRUE(frames_until([&] { return cpu.frame(model, 2); }));

  // Off drops the scene and the picture, and keeps the options.
  cpu.preview.set_on(false);
  EXPECT_FALSE(cpu.preview.busy());
  EXPECT_EQ(cpu.preview.status_value()["device"], Json());
  EXPECT_EQ(cpu.preview.options().samples, 4u);
  // Switching on again has to prepare from the beginning, since switching off gave up the scene.
  cpu.preview.set_on(true);
  EXPECT_EQ(cpu.preview.status_value()["preparing"], true);
}

TEST(TracePreview, GoingAwayStopsAndWaitsForAJobThatIsStillTracing) {
  const Model model = box_model();
  auto cpu = std::make_unique<CpuPreview>();
  // So many samples cannot be finished in the time the test takes, so the job is still running
  // when the preview is destroyed.
  cpu->preview.set_options({{"samples", 65'536}}).value();
  ASSERT_TRUE(frames_until([&] {
    cpu->frame(model, 1);
    return cpu->preview.status_value()["samples"] >= 1;
  }));
  // There is no check after this line: returning from the destructor at all is the result. The
  // unique_ptr lets the test choose the moment.
  cpu.reset();
}

TEST(TracePreview, AFaultOnItsThreadIsShownAndTheNextViewTracesAgain) {
  Model model = box_model();
  CpuPreview cpu;
  // The scene is built first without asking for a picture, so the first tracing job already gets
  // the failing wake.
  ASSERT_TRUE(frames_until([&] { return !cpu.preview.update_scene(model, 1, 0, true); }));
  // The wake is the worker's one call into the window's code.
  const auto failing = [] { throw std::runtime_error("no frame to be had"); };
  // The exception is caught on the worker and kept as the error. The preview must also stop being
  // busy, or the viewport would draw frames without end for a job that is dead.
  ASSERT_TRUE(frames_until([&] {
    cpu.picture = cpu.preview.cpu_picture(model, 240, 180, cpu.now += 16, failing);
    return !cpu.preview.busy();
  })) << "a failed job asks for no more frames";
  EXPECT_TRUE(cpu.picture) << "the pass before the fault is shown";
  EXPECT_EQ(cpu.preview.status_text(), "Path traced preview: the tracing stopped: no frame to be had");
  EXPECT_EQ(cpu.preview.status_value()["error"], "the tracing stopped: no frame to be had");
  EXPECT_EQ(cpu.preview.status_value()["done"], false);

  // A moved camera makes another view key, which starts a new job and clears the error although
  // the scene is unchanged.
  model.camera.eye.x += 10;
  ASSERT_TRUE(frames_until([&] { return cpu.frame(model, 1); }));
  EXPECT_EQ(cpu.preview.status_value()["error"], Json());
  EXPECT_EQ(cpu.preview.status_text(), "Path traced (CPU) · 4 / 4 samples · denoised");
}

// Holds a hidden window for the whole of each test, so that it is there before a GpuPreview is
// created and outlives it.
class TracePreviewOnGpu : public testing::Test {
 protected:
  TracePreviewOnGpu() : window({16, 16}) {}
  HiddenWindow window;
};

TEST_F(TracePreviewOnGpu, ASceneBeyondTheDevicesBuffersFallsBackToTheProcessorOnce) {
  const Model model = box_model();
  TracePreview preview;
  preview.set_options({{"on", true}, {"samples", 2}}).value();
  ASSERT_TRUE(frames_until([&] { return !preview.update_scene(model, 1, 0, true); }));
  GpuPreview gpu = GpuPreview::create();
  ASSERT_TRUE(preview.use_gpu(true));
  GpuPreviewRequest request = preview.gpu_request(model, 64, 48, 0).value();
  EXPECT_EQ(request.width, 64u);
  EXPECT_EQ(request.target_samples, 2u);
  // The result reaches the preview through the request it made: after this call its status names
  // the gpu, although the test told it nothing itself.
  EXPECT_TRUE(gpu.frame(request));
  EXPECT_EQ(preview.status_value()["device"], "gpu");
  EXPECT_TRUE(preview.use_gpu(true));

  // An environment past the 128 MiB that its one storage block may hold.
  GpuScene huge = *request.scene;
  // 129 MiB is 135,266,304 bytes, or 33,816,576 floats, which is just over the limit.
  huge.envbuf.resize((std::size_t{129} << 20) / sizeof(float));
  request.scene = std::make_shared<const GpuScene>(std::move(huge));
  // The changed scene needs an id of its own, so that it is not taken for the one drawn a moment
  // ago.
  request.scene_id += 1;
  EXPECT_FALSE(gpu.frame(request));
  EXPECT_THAT(preview.status_text(), HasSubstr("Path traced preview: the scene needs a 129 MB buffer"));
  EXPECT_TRUE(preview.busy()) << "the frame after the failure must come by itself, to trace on the processor";
  // Asked twice on purpose: the refusal must last, not just skip one frame and try the card again.
  EXPECT_FALSE(preview.use_gpu(true));
  EXPECT_FALSE(preview.use_gpu(true));
  // cpu_picture stands first so that it runs on every try; busy is looked at once there is a
  // picture. The message about the buffer is gone when the processor has finished.
  ASSERT_TRUE(frames_until([&] { return preview.cpu_picture(model, 64, 48, 0, [] {}) && !preview.busy(); }));
  EXPECT_EQ(preview.status_value()["device"], "cpu");
  EXPECT_EQ(preview.status_value()["error"], Json());
}

}  // namespace
}  // namespace qm::ui
