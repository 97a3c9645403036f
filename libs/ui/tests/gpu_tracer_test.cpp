/*
 * Holds the GPU path tracer to the CPU one as its reference, and pins down the GPU tracer's size
 * limits, messages and parameter block. One showroom scene feeds comparisons of first hits, of
 * mean brightness over many samples and of denoised, tone-mapped pixels. A tracer needs a scene
 * and a size, in either order, before it traces or is given sums; after that it may denoise, then
 * resolves, and the picture is read back or displayed. Sums travel as 12 floats a pixel, and the
 * hit test reads distance, barycentrics and triangle slot from the same buffer.
 */
#include "ui/gpu/trace/gpu_tracer.h"

#include <bit>
#include <cmath>
#include <functional>

#include <fmt/format.h>
#include <gmock/gmock.h>

#include "base/parallel.h"
#include "desktop/gpu/target.h"
#include "render/light/ground_patchwork.h"
#include "render/light/sky.h"
#include "trace/denoise.h"
#include "trace/render_files.h"
#include "trace/tests/fixtures/trace_scenes.h"
#include "ui/tests/fixtures/viewport_app.h"

namespace qm::ui {
namespace {

using testing::HasSubstr;

constexpr std::uint32_t kWidth = 160, kHeight = 90;

/// A window on no screen, for its context.
class GpuTracerTest : public testing::Test {
 protected:
  GpuTracerTest() : window({16, 16}) {}

  // Made without display support, so display() returns false on it; the display test creates its
  // own tracer with true.
  GpuTracer tracer() { return GpuTracer::create(false).value(); }

  HiddenWindow window;
};

Camera looking_at(Vec3 eye, Vec3 target) {
  Camera camera;
  camera.eye = {eye.x, eye.y, eye.z};
  camera.target = {target.x, target.y, target.z};
  return camera;
}

GpuCamera camera_for(const TraceScene& scene, const Camera& camera) {
  // Uses the fixed test size, so a tracer given this camera must be resized to kWidth by kHeight
  // as well.
  return gpu_camera_for_size(camera, kWidth, kHeight, scene.bounds_min, scene.bounds_max, 0, std::nullopt);
}

/// Triangles inside the diffuse sphere of the showroom, where no ray reaches: their shading records fill more than
/// the 128 MiB that one storage block of the software driver holds, and the materials lie beyond them.
constexpr int kHiddenCrowd = 1'250'000;

/// Where the showroom's surroundings are the default grass, broken up into fields.
enum class Fields {
  None,
  OnTheGround,  ///< The ground plane.
  InTheSky,     ///< The physical sky's ground below the horizon, with no ground plane.
};

/// Spheres of every kind of surface over a floor, some of them smooth, a pane of glass and a cut-out, with a lamp, a
/// sky and a sun; `crowd` more triangles hidden in the diffuse sphere.
SharedTraceScene showroom(bool physical_sky = false, int crowd = 0, Fields fields = Fields::None) {
  SceneBuilder b;
  auto tiles = std::make_shared<DecodedTexture>();
  RgbaImage image{4, 4, Bytes(64, 255)};
  // Red rises by column from 0 to 180 and green falls by row from 200 to 80, so a flipped or
  // transposed lookup changes the colour. Alpha alternates between 255 and 40 like a chessboard,
  // which makes the holes of the cut-out.
  for (std::uint32_t i = 0; i < 16; ++i) {
    std::uint8_t* p = image.at(i % 4, i / 4);
    p[0] = static_cast<std::uint8_t>(60 * (i % 4));
    p[1] = static_cast<std::uint8_t>(200 - 40 * (i / 4));
    p[3] = (i % 4 + i / 4) % 2 == 0 ? 255 : 40;
  }
  tiles->levels.push_back(image);
  tiles->width = tiles->height = 4;
  tiles->has_alpha = true;
  TraceMaterial cut_out = diffuse_material(0.8f);
  cut_out.base_texture = tiles;
  TraceMaterial metal = plain_trace_material(LinearRgb::grey(0.9f), 1, 0.3f);
  metal.metallic = 1;
  TraceMaterial glass = plain_trace_material(LinearRgb::grey(1), 1, 0);
  glass.transmission = 1;
  b.quad({-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}, b.material(diffuse_material(0.5f)));
  const std::uint32_t diffuse = b.material(diffuse_material(0.7f));
  b.sphere({-60, 0, 30}, 30, diffuse, kTriSmooth, 2);
  // A cube of 108 rows, 108 columns and 108 layers, 20 across, well inside the sphere.
  for (int i = 0; i < crowd; ++i) {
    // The index is split into column, row and layer, so i = 11'665 lands in column 1, row 0, layer
    // 1. 108 cubed is 1'259'712, so the 1'250'000 triangles of the crowd each get a cell of their
    // own. The cube is centred on the sphere, and its corners lie about 17.3 from the centre,
    // inside the radius of 30.
    const Vec3f at = Vec3f{-70, -10, 20} + Vec3f{static_cast<float>(i % 108), static_cast<float>(i / 108 % 108),
                                                 static_cast<float>(i / (108 * 108))} *
                                               (20.0f / 108);
    b.triangle({at, at + Vec3f{0.1f, 0, 0}, at + Vec3f{0, 0.1f, 0.05f}}, diffuse);
  }
  b.sphere({0, 0, 30}, 30, b.material(metal), kTriSmooth, 2);
  b.sphere({60, 0, 30}, 30, b.material(glass), kTriGlass, 2);
  b.quad({-40, 40, 5}, {40, 40, 5}, {40, 40, 70}, {-40, 40, 70}, b.material(cut_out));
  // A clear pane before the diffuse sphere, which its shadow rays pass.
  TraceMaterial pane = plain_trace_material({0.9f, 0.95f, 1}, 1, 0);
  pane.transmission = 1;
  b.quad({-100, -45, 0}, {-30, -45, 0}, {-30, -45, 60}, {-100, -45, 60}, b.material(pane), kTriGlass | kTriThin);
  // Wound the opposite way to the floor, so the lamp's normal points down at the spheres.
  b.quad({-50, -50, 150}, {-50, 50, 150}, {50, 50, 150}, {50, -50, 150},
         b.material(emitter_material(LinearRgb::grey(4))));
  b.uniform_environment({0.3f, 0.4f, 0.6f});
  b.sun({0.5f, -0.3f, 0.8f}, LinearRgb::grey(2e4f));
  // A copy, because the finished scene is shared and constant while the ground and sky are still
  // to be set.
  TraceScene scene = *b.finish();
  // The plane lies at -1, just under the floor quad at 0, so the two surfaces never coincide.
  scene.ground = {-1, {0.3f, 0.2f, 0.1f}, GroundKind::Plain};
  if (fields == Fields::OnTheGround) scene.ground = {-1, kGrassAlbedo, GroundKind::Patterned};
  if (fields == Fields::InTheSky) scene.ground.kind = GroundKind::None;
  // Fields in the sky need the physical sky even when the caller did not ask for it, since its
  // ground below the horizon is what carries them.
  if (physical_sky || fields == Fields::InTheSky) {
    const LinearRgb below = fields == Fields::InTheSky ? kGrassAlbedo : LinearRgb::grey(0.2f);
    // One model serves both the baked environment, which lights the scene, and the background. It
    // takes the sun's direction from the finished scene, so the sun must have been added before
    // this.
    auto sky = std::make_shared<const SkyModel>(build_sky_model(scene.sun.direction, below, 2.5f));
    scene.environment = bake_sky_env(*sky, 256, 128, 1);
    scene.background = trace_backgrounds::Physical{1, sky};
  }
  return std::make_shared<const TraceScene>(std::move(scene));
}

TEST_F(GpuTracerTest, EveryPixelCentreRayFindsTheHitOfTheProcessorsHierarchy) {
  const SharedTraceScene scene = showroom();
  TraceScene without_ground = *scene;
  // The processor's hierarchy holds triangles only, so a ground plane on the device would give
  // hits where the reference reports a miss. The copy keeps the same hierarchy, so slots from the
  // device can be looked up in the original scene.
  without_ground.ground.kind = GroundKind::None;
  GpuTracer gpu = tracer();
  ASSERT_TRUE(
      gpu.upload_scene(1, export_gpu_scene(std::make_shared<const TraceScene>(std::move(without_ground))).value()));
  ASSERT_TRUE(gpu.resize(kWidth, kHeight).value());
  for (const Camera& view : {looking_at({0, -250, 120}, {0, 0, 30}), looking_at({130, 90, 10}, {-20, 0, 40})}) {
    const GpuCamera camera = camera_for(*scene, view);
    ASSERT_TRUE(gpu.trace_hits(camera));
    const std::vector<float> hits = gpu.accumulators();
    int misses = 0;
    for (std::uint32_t y = 0; y < kHeight; ++y) {
      for (std::uint32_t x = 0; x < kWidth; ++x) {
        const float* hit = &hits[12 * (y * kWidth + x)];
        // The half offsets aim at the middle of the pixel and of the lens, the ray that trace_hits
        // is expected to use. It is built from the very camera handed to the device, so only the
        // traversal can differ.
        const GpuCamera::Ray ray = camera.ray_lens(x + 0.5f, y + 0.5f, 0.5f, 0.5f);
        const ClosestHit cpu = record_closest_hit(scene->bvh, ray.origin, ray.direction, 0, 3e38f);
        // The slot is an integer stored in the bits of a float; converting the value instead of
        // the bits would give a wrong index.
        const std::uint32_t slot = std::bit_cast<std::uint32_t>(hit[3]);
        if (!cpu.hit) {
          ++misses;
          EXPECT_EQ(slot, kGpuNone) << x << ", " << y;
          continue;
        }
        // Stops before the lookup below could read out of range; a miss on the device alone also
        // ends here.
        ASSERT_LT(slot, scene->bvh.source_index.size()) << x << ", " << y;
        // The slot counts triangles in the hierarchy's own order, and source_index turns it back
        // into the scene's order, which is what the processor reports.
        EXPECT_EQ(scene->bvh.source_index[slot], cpu.triangle) << x << ", " << y;
        EXPECT_NEAR(hit[0], cpu.t, 1e-5f * cpu.t) << x << ", " << y;
        // The device rounds its divisions its own way, which moves a hit on the floor by a few parts in 1e5.
        EXPECT_NEAR(hit[1], cpu.u, 1e-4f) << x << ", " << y;
        EXPECT_NEAR(hit[2], cpu.v, 1e-4f) << x << ", " << y;
      }
    }
    // At least half of the 14'400 rays must hit something, or the comparison would say little
    // about triangles.
    EXPECT_LT(misses, static_cast<int>(kWidth * kHeight / 2));
  }
}

TEST_F(GpuTracerTest, ARayAlongABoxFaceMeetsTheEdgeOnIt) {
  // Mirror images that share the edge x = 0. That edge lies on the upper x face of the left
  // triangle's box and on the lower x face of the right one's, so both sides of a box test are
  // covered.
  const TraceTriangle left{{-1, 0, 0}, {0, -1, 0}, {0, 1, 0}}, right{{1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
  GpuTracer gpu = tracer();
  ASSERT_TRUE(gpu.resize(1, 1).value());
  for (const bool on_the_left : {true, false}) {
    for (const bool crowded : {false, true}) {
      SceneBuilder b;
      const std::uint32_t grey = b.material(diffuse_material(0.5f));
      b.triangle(on_the_left ? left : right, grey);
      // Far off, so that the triangle ends up in a leaf whose box has the ray on its face.
      for (float x = 50; crowded && x < 90; x += 2) b.triangle({{x, 0, 0}, {x + 1, 0, 0}, {x, 1, 0}}, grey);
      const SharedTraceScene scene = b.finish();
      ASSERT_TRUE(gpu.upload_scene(1, export_gpu_scene(scene).value()));
      // The sign of a zero direction decides whether its reciprocal is plus or minus infinity.
      // With the origin on the face as well, a box test that multiplies the two gets 0 times
      // infinity, which is NaN, and a careless comparison then drops the box.
      for (const float zero : {0.0f, -0.0f}) {
        // Straight down onto x = 0, the edge that the triangle shares with its box's face.
        GpuCamera camera{.eye = {0, 0, 1}, .base = {0, 0, 1}, .forward = {zero, zero, -1}, .perspective = false};
        ASSERT_TRUE(gpu.trace_hits(camera));
        const std::vector<float> hit = gpu.accumulators();
        const std::string which = fmt::format("{} triangle{}, {}0", on_the_left ? "left" : "right",
                                              crowded ? " among others" : "", std::signbit(zero) ? "-" : "+");
        const std::uint32_t slot = std::bit_cast<std::uint32_t>(hit[3]);
        ASSERT_LT(slot, scene->bvh.source_index.size()) << which;
        // The triangle under test was added first, so it is number 0 however the hierarchy
        // reorders the others.
        EXPECT_EQ(scene->bvh.source_index[slot], 0u) << which;
        EXPECT_FLOAT_EQ(hit[0], 1) << which;
      }
    }
  }
}

/// The mean luminance of a block of pixels and the variance of that mean, from sums of samples.
struct TileMean {
  double mean = 0, variance = 0;
};

// The callback fills in, for one pixel, the sum of luminances, the sum of their squares and the
// sample count, which must not be zero. Samples of 2 and 4 give sums 6 and 20 over 2: the pixel's
// mean is 3 and the variance of that mean is (10 - 9) / 2 = 0.5.
TileMean tile_mean(std::uint32_t tile, const std::function<void(std::size_t, double&, double&, double&)>& sums) {
  // Tiles are 40 by 22 pixels, as 90 / 4 rounds down, so rows 88 and 89 belong to no tile. Tile 5
  // covers columns 40 to 79 and rows 22 to 43.
  constexpr std::uint32_t kTiles = 4, tile_w = kWidth / kTiles, tile_h = kHeight / kTiles;
  const std::uint32_t tx = tile % kTiles, ty = tile / kTiles;
  TileMean m;
  double pixels = 0;
  for (std::uint32_t y = ty * tile_h; y < (ty + 1) * tile_h; ++y) {
    for (std::uint32_t x = tx * tile_w; x < (tx + 1) * tile_w; ++x) {
      double l = 0, l2 = 0, n = 0;
      sums(y * kWidth + x, l, l2, n);
      m.mean += l / n;
      // Rounding can push the difference slightly below zero for a pixel whose samples are all
      // alike. Clamping it keeps the caller's square root from turning into NaN.
      m.variance += std::max(l2 / n - (l / n) * (l / n), 0.0) / n;
      ++pixels;
    }
  }
  m.mean /= pixels;
  // The variance of an average of independent values is their summed variance over the count
  // squared.
  m.variance /= pixels * pixels;
  return m;
}

// The Rec. 709 weights for linear colour. Luminance is linear, so applying this to a sum of
// samples gives the sum of their luminances. Needs three floats in a row.
double luminance_of(const float* c) { return 0.2126 * c[0] + 0.7152 * c[1] + 0.0722 * c[2]; }

// Some cases are written by position, so the order of the fields matters. The name becomes part of
// the test's name and must be unique and made of letters, digits or underscores. whole_image is
// the relative difference allowed between the two total brightnesses, 0.01 being one percent.
struct MeanCase {
  const char* name;
  bool physical_sky = false;
  int crowd = 0;
  double whole_image = 0.01;
  Fields fields = Fields::None;
};

/// Over the showroom; fields are seen from a kilometre and a half away, where many of them and their borders show.
Camera mean_case_view(const MeanCase& c) {
  return c.fields == Fields::None ? looking_at({0, -250, 120}, {0, 0, 30}) : looking_at({0, -60000, 45000}, {0, 0, 0});
}

/// Each case is a test of its own, so that the long renders may run side by side.
class GpuTracerMean : public GpuTracerTest, public testing::WithParamInterface<MeanCase> {};

TEST_P(GpuTracerMean, BothTracersAgreeInTheMean) {
  constexpr std::uint32_t kSamples = 1024, kChunk = 64;
  const MeanCase& c = GetParam();
  {
    const SharedTraceScene scene = showroom(c.physical_sky, c.crowd, c.fields);
    const TraceSettings settings{.width = kWidth, .height = kHeight, .samples = kSamples, .max_bounces = 3};
    TraceRender cpu = trace_render_start(scene, mean_case_view(c), settings).value();
    const std::atomic<bool> cancel = false;
    while (cpu.samples_done < kSamples) trace_next_pass(cpu, cancel);

    GpuTracer gpu = tracer();
    const GpuScene exported = export_gpu_scene(scene).value();
    if (c.crowd > 0) {
      const std::array<ByteView, 2> shade = exported.shade();
      // Without this check the crowded case could pass without its records ever crossing from one
      // storage block's worth into the next.
      ASSERT_GT(shade[0].size() + shade[1].size(), gpu.storage_limit()) << "more than a storage block holds";
    }
    ASSERT_TRUE(gpu.upload_scene(1, exported));
    ASSERT_TRUE(gpu.resize(kWidth, kHeight));
    for (std::uint32_t done = 0; done < kSamples; done += kChunk) {
      // The processor's own camera is reused, so both tracers look at the same view. 16 calls of
      // 64 samples make up the 1024, and they add to the same sums because nothing resets them in
      // between.
      ASSERT_TRUE(gpu.trace(cpu.camera, {.max_bounces = 3, .seed = 7}, kChunk));
    }
    ASSERT_EQ(gpu.samples_done(), kSamples);
    const std::vector<float> accum = gpu.accumulators();

    double cpu_total = 0, gpu_total = 0;
    for (std::uint32_t tile = 0; tile < 16; ++tile) {
      const TileMean on_cpu = tile_mean(tile, [&](std::size_t p, double& l, double& l2, double& n) {
        const PixelAccumulator& a = cpu.pixels[p];
        l = luminance_of(&a.color.r);
        l2 = a.luminance_squared;
        n = a.weight;
      });
      const TileMean on_gpu = tile_mean(tile, [&](std::size_t p, double& l, double& l2, double& n) {
        l = luminance_of(&accum[12 * p]);
        l2 = accum[12 * p + 3];
        n = accum[12 * p + 7];
      });
      // The two renders are independent, so their variances add, and the allowance is four
      // standard deviations of the difference. A noisy tile gets more room than a quiet one.
      EXPECT_NEAR(on_gpu.mean, on_cpu.mean, 4 * std::sqrt(on_cpu.variance + on_gpu.variance)) << "tile " << tile;
      cpu_total += on_cpu.mean;
      gpu_total += on_gpu.mean;
    }
    // The total over all tiles is far less noisy than a single tile, so this catches a small bias
    // spread over the picture that each tile's allowance would let through.
    EXPECT_NEAR(gpu_total / cpu_total, 1, c.whole_image);
  }
}
INSTANTIATE_TEST_SUITE_P(Scenes, GpuTracerMean,
                         testing::Values(MeanCase{"UniformSky"}, MeanCase{"PhysicalSky", true, 0, 0.02},
                                         MeanCase{"SceneLargerThanOneBlock", false, kHiddenCrowd},
                                         MeanCase{.name = "FieldsOnTheGround", .fields = Fields::OnTheGround},
                                         MeanCase{.name = "FieldsInTheSky", .fields = Fields::InTheSky}),
                         [](const auto& info) { return std::string(info.param.name); });

/// The processor's sums in the layout of the device's accumulators.
std::vector<float> device_accumulators(const TraceRender& render) {
  std::vector<float> values;
  for (const PixelAccumulator& a : render.pixels) {
    // Per pixel: colour, squared luminance, albedo, weight, normal and one unused float, 12 in all
    // or 48 bytes. The other tests index by this layout, with the squared luminance at 3 and the
    // weight at 7.
    values.insert(values.end(), {a.color.r, a.color.g, a.color.b, a.luminance_squared, a.albedo.r, a.albedo.g,
                                 a.albedo.b, a.weight, a.normal.x, a.normal.y, a.normal.z, 0});
  }
  return values;
}

RgbaImage read_back(const GpuTracer& gpu) {
  desktop::GpuReadback readback = gpu.copy_out().value();
  // Spins until the copy is no longer waiting, whether or not it succeeded. The bytes are then
  // copied out, since the readback object ends with this function.
  while (readback.poll() == desktop::ReadbackState::Waiting) {
  }
  return {readback.width(), readback.height(), Bytes(readback.bytes().begin(), readback.bytes().end())};
}

TEST_F(GpuTracerTest, DenoisedAndResolvedSumsMatchTheProcessorsPicture) {
  const SharedTraceScene scene = showroom();
  const TraceSettings settings{.width = kWidth, .height = kHeight, .samples = 8, .max_bounces = 4};
  TraceRender cpu = trace_render_start(scene, looking_at({0, -250, 120}, {0, 0, 30}), settings).value();
  const std::atomic<bool> cancel = false;
  while (cpu.samples_done < settings.samples) trace_next_pass(cpu, cancel);
  // A pixel without samples resolves to black.
  cpu.pixels[5] = {};

  GpuTracer gpu = tracer();
  ASSERT_TRUE(gpu.upload_scene(1, export_gpu_scene(scene).value()));
  ASSERT_TRUE(gpu.resize(kWidth, kHeight));
  // The device starts from the processor's sums and traces nothing itself, so there is no sampling
  // noise and the pictures can be compared byte by byte.
  gpu.set_accumulators(device_accumulators(cpu));
  gpu.denoise();
  for (const bool denoised : {false, true}) {
    for (const ToneMap tone_map : {ToneMap::Aces, ToneMap::Neutral, ToneMap::Linear}) {
      constexpr float kExposureEv = 0.5f;
      // The device takes the exposure as a plain factor, 2 to the power 0.5 or about 1.41, while
      // the processor's tone mapping takes it in stops.
      gpu.resolve(tone_map, denoised, std::exp2(kExposureEv));
      const RgbaImage shown = read_back(gpu);
      const RgbaImage expected =
          tonemap_to_rgba8(kWidth, kHeight, resolve_accumulator(cpu, denoised), tone_map, kExposureEv).value();
      ASSERT_EQ(shown.pixels.size(), expected.pixels.size());
      int off = 0;
      for (std::size_t i = 0; i < expected.pixels.size(); ++i) {
        // A difference of one level is let through, as the two may round differently; anything
        // larger counts.
        off += std::abs(int{shown.pixels[i]} - int{expected.pixels[i]}) > 1;
      }
      EXPECT_EQ(off, 0) << "tone map " << static_cast<int>(tone_map) << (denoised ? ", denoised" : "");
      // Bytes 20 to 23 are pixel 5, the one emptied above. It has to stay opaque black in the
      // denoised picture too, and not take on its neighbours' colour.
      EXPECT_THAT(std::vector(shown.pixels.begin() + 20, shown.pixels.begin() + 24),
                  testing::ElementsAre(0, 0, 0, 255));
    }
  }
}

TEST_F(GpuTracerTest, TheDisplayDrawsThePictureOverTheViewportsTargetWithItsTopRowFirst) {
  GpuTracer gpu = GpuTracer::create(true).value();
  ASSERT_TRUE(gpu.upload_scene(1, export_gpu_scene(std::make_shared<const TraceScene>()).value()));
  ASSERT_TRUE(gpu.resize(16, 16));
  // One sample a pixel: red in the top half, blue below.
  std::vector<float> sums(16 * 16 * 12, 0);
  for (std::size_t p = 0; p < 256; ++p) {
    // Pixels are stored row by row from the top, so the first 128 of 256 are the upper 8 rows. The
    // weight of 1 makes each sum count as one sample; with 0 the pixel would resolve to black.
    sums[12 * p + (p < 128 ? 0 : 2)] = 1;
    sums[12 * p + 7] = 1;
  }
  gpu.set_accumulators(sums);
  gpu.resolve(ToneMap::Linear, false, 1);
  EXPECT_EQ(read_back(gpu).at(0, 0)[0], 255);
  // Stretched over a larger target with several samples to a pixel, as the viewport's are.
  const desktop::ColourTarget target(32, 24, 4);
  // The target must be begun before the draw and its samples resolved before the picture is read.
  target.begin(1);
  ASSERT_TRUE(gpu.display());
  target.resolve();
  const RgbaImage shown = target.picture().read();
  EXPECT_THAT(Bytes(shown.at(0, 0), shown.at(0, 0) + 4), testing::ElementsAre(255, 0, 0, 255));
  EXPECT_THAT(Bytes(shown.at(31, 23), shown.at(31, 23) + 4), testing::ElementsAre(0, 0, 255, 255));
}

TEST_F(GpuTracerTest, ImageSidesAreClampedAndAResizeToTheSameSizeKeepsTheSamples) {
  GpuTracer gpu = tracer();
  ASSERT_TRUE(gpu.upload_scene(1, export_gpu_scene(std::make_shared<const TraceScene>()).value()));
  // The sides are clamped to 1 and 8192, and the result true means that the size changed. The same
  // size again gives false and keeps the samples.
  EXPECT_EQ(gpu.resize(0, 9000), true);
  EXPECT_EQ(gpu.width(), 1u);
  EXPECT_EQ(gpu.height(), 8192u);
  ASSERT_TRUE(gpu.resize(4, 3));
  const GpuCamera camera = gpu_camera_for_size(Camera{}, 4, 3, {}, {}, 0, std::nullopt);
  ASSERT_TRUE(gpu.trace(camera, {}, 2));
  gpu.denoise();
  EXPECT_TRUE(gpu.denoised());
  EXPECT_EQ(gpu.resize(4, 3), false);
  EXPECT_EQ(gpu.samples_done(), 2u);
  EXPECT_TRUE(gpu.trace(camera, {}, 1));
  // One more sample makes the denoised picture out of date, so the flag falls back.
  EXPECT_FALSE(gpu.denoised());
  EXPECT_FALSE(gpu.display());
}

TEST_F(GpuTracerTest, ScenesAndImagesBeyondTheDevicesBuffersAreRefused) {
  GpuTracer gpu = tracer();
  const std::uint64_t limit = gpu.storage_limit();
  ASSERT_GE(limit, std::uint64_t{16} << 20);
  // 48 bytes a pixel must fit in one buffer.
  const auto side = static_cast<std::uint32_t>(std::min<std::uint64_t>(std::sqrt(limit / 48.0) + 2, 8192));
  EXPECT_EQ(gpu.resize(side, side).error(), image_too_large_message(side, side));
  EXPECT_EQ(gpu.width(), 0u);

  GpuScene scene = export_gpu_scene(std::make_shared<const TraceScene>()).value();
  // Texels take 4 bytes each, so one more than limit / 4 of them needs limit + 4 bytes, the figure
  // expected in the message.
  scene.texels.resize(limit / 4 + 1);
  EXPECT_EQ(gpu.upload_scene(2, scene).error(), scene_too_large_message(limit + 4, limit));
  EXPECT_EQ(gpu.scene_id(), std::nullopt);

  // The hierarchy and the shading records have a room of their own, beyond a storage block, and may fill it.
  ASSERT_GT(gpu.texel_room(), limit);
  constexpr std::uint64_t kRoom = 3 << 20;
  GpuTracer small = GpuTracer::create(false, kRoom).value();
  EXPECT_EQ(small.texel_room(), kRoom);
  scene.texels.clear();
  // Exactly full, which must be accepted; the single word added afterwards takes it 4 bytes over.
  // That refused upload leaves scene 3 in place.
  scene.materials_and_lights.resize(kRoom / 4);
  ASSERT_TRUE(small.upload_scene(3, scene));
  scene.materials_and_lights.push_back(0);
  EXPECT_EQ(small.upload_scene(4, scene).error(), scene_too_large_message(kRoom + 4, kRoom));
  EXPECT_EQ(small.scene_id(), 3u);
}

TEST(GpuTracerTexts, MessagesNameTheSizesInWholeMegabytes) {
  EXPECT_EQ(scene_too_large_message(200 << 20, 128 << 20),
            "the scene needs a 200 MB buffer; this graphics device allows 128 MB");
  // One byte under 3 MiB reads as 2 MB: sizes are divided by 2 to the power 20 and rounded down.
  EXPECT_EQ(scene_too_large_message((3 << 20) - 1, 134'217'728),
            "the scene needs a 2 MB buffer; this graphics device allows 128 MB");
  EXPECT_EQ(image_too_large_message(2561, 1440), "2561×1440 is too large for this graphics device's path tracer");
}

TEST(GpuTracerParams, TheBlockCarriesTheCameraTheSceneAndSaneSettings) {
  GpuScene scene = export_gpu_scene(std::make_shared<const TraceScene>()).value();
  GpuCamera camera = gpu_camera_for_size(Camera{}, 8, 6, {}, {}, 0, std::nullopt);
  camera.focus_distance = -3;
  TraceParams p = trace_params(scene, camera, {.max_bounces = 100, .clamp = NAN, .seed = 9}, 8, 6, 5, 3);
  // Without a sun no direction reaches its disc.
  EXPECT_THAT(p.f[5], testing::ElementsAre(0, 0, 1, 2));
  EXPECT_THAT(p.f[6], testing::ElementsAre(0, 0, 0, 1));
  EXPECT_EQ(p.f[4][3], 1.0f);
  // Zero here for a clamp of NaN and, further down, for one of -1.
  EXPECT_EQ(p.f[2][3], 0.0f);
  EXPECT_EQ(p.f[0][3], 1.0f);
  EXPECT_THAT(p.u[0], testing::ElementsAre(8, 6, 5, 9));
  // No feature flags for an empty scene, and the 100 bounces asked for are cut to 64.
  EXPECT_THAT(p.u[5], testing::ElementsAre(0, 64, 3, 0));
  EXPECT_THAT(p.u[6], testing::ElementsAre(512, 257, 0, 0));

  scene.sun_on = 1;
  scene.sun_dir = {0, 0.6f, 0.8f};
  scene.cos_max = 0.9f;
  scene.ground_on = 1;
  scene.ground_z = -4;
  scene.ground_fields = true;
  scene.sky_ground = {0.1f, 0.2f, 0.3f};
  scene.sky_ground_fields = true;
  scene.background_kind = GpuBackground::Colour;
  scene.sky_view = 0;
  scene.env_on = true;
  camera.perspective = false;
  camera.aperture = 2;
  p = trace_params(scene, camera, {.clamp = -1}, 8, 6, 0, 1);
  EXPECT_THAT(p.f[5], testing::ElementsAre(0, 0.6f, 0.8f, 0.9f));
  EXPECT_EQ(p.f[7][3], -4);
  // The aperture of 2 set above is dropped because the camera is not a perspective one.
  EXPECT_EQ(p.f[3][3], 0) << "a parallel camera has no lens";
  EXPECT_EQ(p.f[0][3], 0);
  EXPECT_EQ(p.f[2][3], 0);
  EXPECT_EQ(p.u[2][3], 2u);
  EXPECT_THAT(p.f[12], testing::ElementsAre(0.1f, 0.2f, 0.3f, 0));
  // Each feature switched on above has its own bit, so a missing or extra flag changes the value.
  EXPECT_EQ(p.u[5][0], kTraceEnvironment | kTraceSun | kTraceGround | kTraceGroundFields | kTraceSkyGroundFields);
  EXPECT_THAT(p.u[6], testing::Each(0u));
}

}  // namespace
}  // namespace qm::ui
