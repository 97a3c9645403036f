/*
 * Checks how the GPU path tracer is driven: whether a device qualifies, how padded readback rows
 * become an image, how many samples a step takes, and how previews and renders reach their sample
 * target. The first three are plain functions tested without a window; the rest share a fixture
 * with a hidden window and a small scene. Time is passed in as milliseconds instead of being read
 * from a clock, so the expected sample counts are exact. Previews report through a shared status
 * object, while renders return their pictures from the steps that have one.
 */
#include <gmock/gmock.h>

#include "desktop/gpu/compute_limits.h"
#include "trace/tests/fixtures/trace_scenes.h"
#include "ui/gpu/trace/device_check.h"
#include "ui/gpu/trace/gpu_preview.h"
#include "ui/gpu/trace/gpu_render.h"
#include "ui/tests/fixtures/viewport_app.h"

namespace qm::ui {
namespace {

using testing::Optional;

TEST(GpuTraceDeviceCheck, EachLimitBelowTheTracersNeedsRefusesTheDevice) {
  // Each change below lowers one of these figures, all but the last by just one, so the bounds
  // themselves must still pass.
  const desktop::ComputeLimits enough{true, 6, 1, 16'777'216, 64, {8, 8, 1}};
  EXPECT_TRUE(gpu_trace_support_check(enough));
  const std::string too_low = "this graphics device's compute limits are too low for the path tracer";
  for (const auto& change : std::vector<std::function<void(desktop::ComputeLimits&)>>{
           [](auto& l) { l.storage_blocks = 5; }, [](auto& l) { l.image_units = 0; },
           [](auto& l) { l.max_storage_block = 16'777'215; }, [](auto& l) { l.invocations = 63; },
           [](auto& l) { l.group_size[0] = 7; }, [](auto& l) { l.group_size[1] = 4; }}) {
    desktop::ComputeLimits limits = enough;
    change(limits);
    EXPECT_EQ(gpu_trace_support_check(limits).error(), too_low);
  }
  desktop::ComputeLimits none = enough;
  none.compute = false;
  EXPECT_EQ(gpu_trace_support_check(none).error(), "this graphics device has no compute shaders");
}

TEST(GpuTraceReadback, RowsArePackedWhileTheBytesLast) {
  // Two rows of 3 pixels take 12 bytes each and start 256 bytes apart, so they end at 256 + 12 =
  // 268: the last row needs no padding after it. The fill wraps at 256, so byte 267, the last one
  // packed, holds 11.
  Bytes bytes(268);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i);
  const auto image = pack_readback_rows(bytes, 3, 2, 256);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->pixels.size(), 24u);
  EXPECT_EQ(image->pixels[12], 0);  // The second row starts at byte 256.
  EXPECT_EQ(image->pixels[23], 11);
  EXPECT_FALSE(pack_readback_rows(ByteView(bytes).first(267), 3, 2, 256));
  // The buffer holds the whole row of 65'540 bytes, so it is the width that gets refused.
  EXPECT_FALSE(pack_readback_rows(Bytes(4 * 16'385), 16'385, 1, 4 * 16'385));
  EXPECT_FALSE(pack_readback_rows(bytes, 3, 0, 12));
  // The second row would end at SIZE_MAX + 4, which wraps round to 3 and would seem to fit.
  EXPECT_FALSE(pack_readback_rows(bytes, 1, 2, SIZE_MAX));
}

TEST(GpuTraceSteps, SamplesPerStepFollowTheFrameTime) {
  struct Case {
    std::uint32_t samples;
    std::optional<double> since;
    std::uint32_t next;
  };
  // Short frames double the count and long ones halve it, between 1 and 16: a count of 8 stays at
  // 30 ms and drops to 4 at 50 ms. Without an earlier frame to time, a count of 1 stays.
  for (const Case c : {Case{1, std::nullopt, 1}, Case{1, 10.0, 2}, Case{16, 10.0, 16}, Case{8, 30.0, 8},
                       Case{8, 50.0, 4}, Case{1, 90.0, 1}}) {
    EXPECT_EQ(adapt_samples_per_step(c.samples, c.since), c.next) << c.samples;
  }
}

class GpuTraceDrivers : public testing::Test {
 protected:
  GpuTraceDrivers() : window({16, 16}) {
    SceneBuilder b;
    b.quad({-50, -50, 0}, {50, -50, 0}, {50, 50, 0}, {-50, 50, 0}, b.material(diffuse_material(0.5f)));
    b.uniform_environment({0.5f, 0.5f, 0.5f});
    scene = std::make_shared<const GpuScene>(export_gpu_scene(b.finish()).value());
  }

  GpuPreviewRequest request(std::uint64_t view, double now) const {
    GpuPreviewRequest r;
    r.scene_id = 3;
    r.width = 8;
    r.height = 6;
    r.view_key = view;
    r.now_ms = now;
    r.scene = scene;
    r.status = status;
    r.target_samples = 3;
    r.camera = gpu_camera_for_size(camera, 8, 6, scene->bounds_min, scene->bounds_max, 0, std::nullopt);
    r.denoise = true;
    return r;
  }

  // Declared first, so it is built before the other members and destroyed after them.
  HiddenWindow window;
  std::shared_ptr<const GpuScene> scene;
  std::shared_ptr<SharedPreviewStatus> status = std::make_shared<SharedPreviewStatus>();
  Camera camera{.eye = {0, -120, 80}, .target = {0, 0, 0}};
};

TEST_F(GpuTraceDrivers, APreviewTracesToItsTargetDenoisesOnceAndRestartsForANewView) {
  GpuPreview preview = GpuPreview::create();
  ASSERT_EQ(preview.unavailable(), std::nullopt);
  // Frames 10 ms apart take one more sample each time, up to the target.
  EXPECT_TRUE(preview.frame(request(1, 0)));
  EXPECT_EQ(status->read().samples_done, 1u);
  EXPECT_FALSE(status->read().denoised);
  // Ten milliseconds after a step of 1 sample the next step takes 2, so 1 + 2 meets the target of
  // 3 here, and the same frame denoises.
  EXPECT_TRUE(preview.frame(request(1, 10)));
  TracePreviewStatus s = status->read();
  EXPECT_EQ(s.samples_done, 3u);
  EXPECT_TRUE(s.finished);
  EXPECT_TRUE(s.denoised);
  EXPECT_EQ(s.device, "gpu");
  EXPECT_EQ(s.width, 8u);
  EXPECT_EQ(s.target_samples, 3u);
  EXPECT_TRUE(preview.frame(request(1, 20)));
  EXPECT_EQ(status->read().samples_done, 3u);

  // The new view key drops the 3 samples and puts the step back to 1, although the last frame came
  // only 10 ms earlier.
  EXPECT_TRUE(preview.frame(request(2, 30)));
  s = status->read();
  EXPECT_EQ(s.samples_done, 1u);
  EXPECT_FALSE(s.finished);
  EXPECT_FALSE(s.denoised);

  GpuPreviewRequest none = request(2, 40);
  none.target_samples = 0;
  preview.frame(none);
  EXPECT_EQ(status->read().target_samples, 1u);
}

TEST_F(GpuTraceDrivers, APreviewThatCannotTakeTheSizeSaysWhy) {
  GpuPreview preview = GpuPreview::create();
  GpuPreviewRequest huge = request(1, 0);
  // At 48 bytes a pixel the sums alone would take 3 GiB.
  huge.width = huge.height = 8192;
  EXPECT_FALSE(preview.frame(huge));
  EXPECT_THAT(status->read().error, Optional(testing::HasSubstr("is too large for this graphics device")));
  EXPECT_EQ(status->read().device, "gpu");
}

/// Steps a render 10 ms apart until it finishes, keeping the pictures it hands back.
std::vector<RgbaImage> run(GpuRender& render, bool previews) {
  std::vector<RgbaImage> pictures;
  double now = 0;
  // The cap on steps turns a render that never finishes into a failed check instead of a hang.
  for (int steps = 0; !render.finished() && steps < 1000; ++steps, now += 10) {
    if (auto picture = render.step(previews, now).value()) pictures.push_back(*std::move(picture));
  }
  return pictures;
}

TEST_F(GpuTraceDrivers, ARenderHandsBackItsPreviewsAndItsFinalPicture) {
  GpuRenderSettings settings{.width = 10, .height = 7, .samples = 20, .denoise = true};
  GpuRender render = GpuRender::start(*scene, camera, settings).value();
  const std::vector<RgbaImage> pictures = run(render, true);
  ASSERT_TRUE(render.finished());
  EXPECT_EQ(render.samples_done(), 20u);
  ASSERT_GE(pictures.size(), 2u);
  for (const RgbaImage& picture : pictures) {
    EXPECT_EQ(picture.width, 10u);
    EXPECT_EQ(picture.height, 7u);
  }
  // Grey ground under a grey sky.
  const std::uint8_t* middle = pictures.back().at(5, 5);
  EXPECT_GT(middle[0], 20);
  EXPECT_EQ(middle[0], middle[2]);

  GpuRender stopped = GpuRender::start(*scene, camera, settings).value();
  stopped.step(false, 0).value();
  stopped.step(false, 10).value();
  // The two steps took 1 + 2 samples. Finishing early adds none, yet the final picture still comes
  // out, even with previews off.
  stopped.finish_early();
  EXPECT_EQ(run(stopped, false).size(), 1u);
  EXPECT_EQ(stopped.samples_done(), 3u);

  settings.width = 8192;
  settings.height = 8192;
  EXPECT_THAT(GpuRender::start(*scene, camera, settings).error(), testing::HasSubstr("8192×8192 is too large"));
}

}  // namespace
}  // namespace qm::ui
