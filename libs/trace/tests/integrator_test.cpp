#include <algorithm>
#include <chrono>
#include <cmath>
#include <numeric>
#include <stdexcept>
#include <thread>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "render/camera/lens.h"
#include "trace/bsdf.h"
#include "trace/constants.h"
#include "trace/render.h"
#include "trace/render_files.h"
#include "trace/tests/fixtures/trace_scenes.h"

namespace qm {
namespace {

IntegratorOptions options(std::uint32_t bounces = 64, LightStrategy strategy = LightStrategy::Mis) {
  return {bounces, 0, strategy};
}

TraceMaterial glass_material(float roughness) {
  TraceMaterial m = plain_trace_material(LinearRgb::grey(1), 1, roughness);
  m.transmission = 1;
  m.ior = 1.5f;
  return m;
}

// In a furnace, a convex body that loses no energy looks exactly like its surroundings.
TEST(Furnace, SpheresReflectWhatTheirMaterialsKeep) {
  struct Case {
    const char* name;
    TraceMaterial material;
    std::uint8_t flags;
    float expected;
  };
  TraceMaterial metal = plain_trace_material(LinearRgb::grey(1), 1, 0.6f);
  metal.metallic = 1;
  const Case cases[] = {{"diffuse", diffuse_material(0.6f), 0, 0.6f},
                        {"dark diffuse", diffuse_material(0.2f), 0, 0.2f},
                        {"rough white metal", metal, 0, 1},
                        {"clear glass", glass_material(0), kTriGlass, 1}};
  for (const Case& c : cases) {
    SceneBuilder builder;
    builder.sphere({0, 0, 0}, 10, builder.material(c.material), c.flags);
    builder.uniform_environment(LinearRgb::grey(1));
    const SharedTraceScene scene = builder.finish();
    const LinearRgb mean = mean_path_colour(*scene, {0, 0, 0}, 9, 20'000, options());
    EXPECT_NEAR(mean.g, c.expected, 0.02 * c.expected) << c.name;
  }
}

// A level plane of albedo ρ under a sun of irradiance E at elevation θ and a sky of radiance L: a Lambertian one has
// the radiance ρ (E sin θ + π L) / π seen from anywhere. The ground of a photo has a thin dielectric layer (roughness
// 0.9, F0 0.04) over its diffuse, which keeps what the layer does not reflect; its values were integrated over the
// hemisphere apart from the tracer, and an albedo of 1 under the sky alone gives back L.
TEST(Furnace, LevelGroundUnderSunAndSkyReadsTheClosedForm) {
  const Vec3f to_sun = unit_or(Vec3f{0.45f, -0.6f, 0.66f}, {0, 0, 1});
  const LinearRgb sun_radiance{4e4f, 3.8e4f, 3.4e4f}, sky{0.5f, 0.6f, 0.8f};
  const float irradiance = sun_radiance.g * 2 * kPiF * (1 - 0.99998933f);
  const float lambert = 0.3f * (irradiance * to_sun.z + kPiF * sky.g) / kPiF;
  // A view's elevation and its azimuth from the direction away from the sun, in degrees.
  struct View {
    float elevation, azimuth, layered_ground;
  };
  const View views[] = {{90, 0, 0.3539f}, {20, 0, 0.3594f}, {20, 180, 0.3803f}, {10, 90, 0.3668f}};
  struct Case {
    const char* name;
    bool plate, sun;
    float albedo;
  };
  const Case cases[] = {
      {"diffuse plate", true, true, 0.3f}, {"ground", false, true, 0.3f}, {"white ground, sky alone", false, false, 1}};
  for (const Case& c : cases) {
    SceneBuilder builder;
    if (c.plate) {
      const std::uint32_t plate = builder.material(diffuse_material(c.albedo));
      builder.quad({-1e3f, -1e3f, 0}, {1e3f, -1e3f, 0}, {1e3f, 1e3f, 0}, {-1e3f, 1e3f, 0}, plate);
    } else {
      builder.ground(0, LinearRgb::grey(c.albedo));
    }
    if (c.sun) builder.sun(to_sun, sun_radiance);
    builder.uniform_environment(sky);
    const SharedTraceScene scene = builder.finish();
    for (const View& v : views) {
      const float elevation = v.elevation * kPiF / 180;
      const float azimuth = std::atan2(to_sun.y, to_sun.x) + kPiF + v.azimuth * kPiF / 180;
      const Vec3f forward{std::cos(elevation) * std::cos(azimuth), std::cos(elevation) * std::sin(azimuth),
                          -std::sin(elevation)};
      Pcg32 random(1, 2);
      constexpr int kPaths = 4000;
      float sum = 0;
      for (int i = 0; i < kPaths; ++i) {
        const Vec3f origin{random.uniform() * 10, random.uniform() * 10, 5};
        sum += trace_path(*scene, origin, forward, random, options()).color.g;
      }
      const float expected = !c.sun ? sky.g : c.plate ? lambert : v.layered_ground;
      EXPECT_NEAR(sum / kPaths, expected, 0.02f * expected)
          << c.name << " seen from " << v.elevation << "°, " << v.azimuth << "°";
    }
  }
}

TEST(Integrator, EscapingCameraRaySeesThePlainBackgroundAndNoSurface) {
  SceneBuilder builder;
  builder.uniform_environment(LinearRgb::grey(3));
  builder.sun({0, 0, 1}, LinearRgb::grey(1e5f));
  TraceScene scene = *builder.finish();
  scene.background = trace_backgrounds::Colour{{0.2f, 0.3f, 0.4f}};
  Pcg32 random(3, 4);
  const PathOut out = trace_path(scene, {0, 0, 0}, {0, 0, 1}, random, options());
  EXPECT_EQ(out.color, (LinearRgb{0.2f, 0.3f, 0.4f}));
  EXPECT_EQ(out.albedo, LinearRgb::grey(1));
  EXPECT_EQ(out.normal, (Vec3f{}));
}

TEST(Integrator, WithoutBouncesAnEmitterShowsItsEmissionAlone) {
  SceneBuilder builder;
  builder.quad({-1, -1, 5}, {-1, 1, 5}, {1, 1, 5}, {1, -1, 5}, builder.material(emitter_material({2, 3, 4})));
  builder.uniform_environment(LinearRgb::grey(1));
  const SharedTraceScene scene = builder.finish();
  Pcg32 random(5, 6);
  EXPECT_EQ(trace_path(*scene, {0, 0, 0}, {0, 0, 1}, random, options(0)).color, (LinearRgb{2, 3, 4}));
}

TEST(Integrator, CutOutsBeyondTheirLimitEndThePath) {
  // 65 invisible planes in front of an emitter: the 65th skip ends the path before the emitter is seen.
  for (const int planes : {64, 65}) {
    SceneBuilder builder;
    const std::uint32_t clear = builder.material(plain_trace_material(LinearRgb::grey(0.5f), 0, 0.5f));
    for (int i = 0; i < planes; ++i) {
      const float z = 1 + 0.1f * static_cast<float>(i);
      builder.quad({-1, -1, z}, {-1, 1, z}, {1, 1, z}, {1, -1, z}, clear);
    }
    builder.quad({-1, -1, 20}, {-1, 1, 20}, {1, 1, 20}, {1, -1, 20}, builder.material(emitter_material({1, 1, 1})));
    const SharedTraceScene scene = builder.finish();
    Pcg32 random(7, 8);
    EXPECT_EQ(trace_path(*scene, {0, 0, 0}, {0, 0, 1}, random, options(0)).color.g, planes == 64 ? 1.0f : 0.0f)
        << planes;
  }
}

/// A floor under a large emitter and a sky, seen from above at an angle.
SharedTraceScene lit_floor(bool pane) {
  SceneBuilder builder;
  const std::uint32_t floor = builder.material(diffuse_material(0.6f));
  builder.quad({-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}, floor);
  const std::uint32_t lamp = builder.material(emitter_material(LinearRgb::grey(4)));
  builder.quad({-40, -40, 100}, {-40, 40, 100}, {40, 40, 100}, {40, -40, 100}, lamp);
  if (pane) {
    builder.quad({-300, -300, 60}, {300, -300, 60}, {300, 300, 60}, {-300, 300, 60},
                 builder.material(glass_material(0)), kTriGlass | kTriThin);
  } else {
    builder.uniform_environment({0.1f, 0.2f, 0.3f});
  }
  return builder.finish();
}

Camera floor_camera() {
  Camera camera;
  camera.eye = {0, -60, 40};
  camera.target = {0, 0, 0};
  camera.fov_deg = 60;
  return camera;
}

struct Tiles {
  std::vector<double> mean, variance;
};

/// The mean luminance of 16 tiles, and the variance of each mean.
Tiles render_tiles(const SharedTraceScene& scene, LightStrategy strategy, std::uint32_t samples) {
  TraceSettings settings{.seed = 9, .width = 32, .height = 32, .samples = samples, .max_bounces = 6};
  settings.strategy = strategy;
  TraceRender render = trace_render_start(scene, floor_camera(), settings).value();
  const std::atomic<bool> cancel = false;
  while (render.samples_done < samples) trace_next_pass(render, cancel);
  const std::vector<float> pixels = resolve_accumulator(render, false);
  const TraceGuides guides = trace_guides(render);
  Tiles tiles{std::vector<double>(16), std::vector<double>(16)};
  for (std::size_t y = 0; y < 32; ++y) {
    for (std::size_t x = 0; x < 32; ++x) {
      const std::size_t p = y * 32 + x, tile = y / 8 * 4 + x / 8;
      tiles.mean[tile] += (0.2126 * pixels[3 * p] + 0.7152 * pixels[3 * p + 1] + 0.0722 * pixels[3 * p + 2]) / 64;
      tiles.variance[tile] += guides.variance[p] / (64.0 * 64.0);
    }
  }
  return tiles;
}

TEST(Integrator, EveryLightStrategyConvergesToTheSameImage) {
  const SharedTraceScene scene = lit_floor(false);
  const Tiles mis = render_tiles(scene, LightStrategy::Mis, 64);
  for (const LightStrategy other : {LightStrategy::LightOnly, LightStrategy::BsdfOnly}) {
    const Tiles tiles = render_tiles(scene, other, 256);
    for (int t = 0; t < 16; ++t) {
      EXPECT_NEAR(tiles.mean[t], mis.mean[t], 4 * std::sqrt(tiles.variance[t] + mis.variance[t]))
          << "strategy " << static_cast<int>(other) << ", tile " << t;
    }
  }
}

double image_mean(const Tiles& tiles) {
  double sum = 0;
  for (const double m : tiles.mean) sum += m / 16;
  return sum;
}

// Light through a clear pane reaches the floor once: by a shadow ray that passes the pane, or by a path that does.
TEST(Integrator, LightThroughAClearPaneCountsOnce) {
  const SharedTraceScene scene = lit_floor(true);
  const double mis = image_mean(render_tiles(scene, LightStrategy::Mis, 128));
  EXPECT_NEAR(image_mean(render_tiles(scene, LightStrategy::BsdfOnly, 512)), mis, 0.03 * mis);
  EXPECT_NEAR(image_mean(render_tiles(scene, LightStrategy::LightOnly, 128)), mis, 0.03 * mis);
}

TEST(Integrator, ShadowRaysPassOnlyClearThinGlass) {
  for (const float roughness : {0.0f, 0.5f}) {
    SceneBuilder builder;
    builder.quad({-200, -200, 0}, {200, -200, 0}, {200, 200, 0}, {-200, 200, 0}, builder.material(diffuse_material(1)));
    builder.quad({-300, -300, 60}, {300, -300, 60}, {300, 300, 60}, {-300, 300, 60},
                 builder.material(glass_material(roughness)), kTriGlass | kTriThin);
    builder.sun({0, 0, 1}, LinearRgb::grey(1e4f));
    const SharedTraceScene scene = builder.finish();
    Pcg32 random(1, 1);
    // Straight down from between the pane and the floor: all light is the sun's, after the pane.
    const PathOut out = trace_path(*scene, {0, 0, 30}, {0, 0, -1}, random, options(1));
    if (roughness == 0) {
      EXPECT_GT(out.color.g, 0);
    } else {
      EXPECT_EQ(out.color.g, 0);
    }
  }
}

// A sun whose disc is cut by a surface's horizon lights it by the part above, which a quadrature over the disc gives
// apart from the tracer; one wholly under lights only what passes light, as a rough pane seen from above does.
TEST(Integrator, ASunAtTheHorizonLightsBySoMuchOfItsDiscAsIsAbove) {
  constexpr float kCosMax = 0.9f, kRadiance = 100;
  const auto irradiance = [&](double elevation) {
    // Over the disc about d = (cos e, 0, sin e): a direction's height is cos t sin e + sin t cos p cos e.
    const double radius = std::acos(double{kCosMax});
    constexpr int kSteps = 400;
    double sum = 0;
    for (int i = 0; i < kSteps; ++i) {
      const double t = (i + 0.5) * radius / kSteps;
      for (int j = 0; j < kSteps; ++j) {
        const double p = (j + 0.5) * 2 * kPi / kSteps;
        const double z = std::cos(t) * std::sin(elevation) + std::sin(t) * std::cos(p) * std::cos(elevation);
        sum += std::max(z, 0.0) * std::sin(t);
      }
    }
    return kRadiance * sum * (radius / kSteps) * (2 * kPi / kSteps);
  };
  struct Case {
    const char* name;
    float elevation;  ///< Of the sun's centre, in degrees.
    bool pane;
    LightStrategy strategy;
  };
  const Case cases[] = {{"floor, a third of the disc above", -10, false, LightStrategy::Mis},
                        {"floor, light samples alone", -10, false, LightStrategy::LightOnly},
                        {"floor, the disc wholly under", -30, false, LightStrategy::Mis},
                        {"rough pane lit from beneath, light samples alone", -90, true, LightStrategy::LightOnly}};
  for (const Case& c : cases) {
    SceneBuilder builder;
    const std::uint32_t material = builder.material(c.pane ? glass_material(0.5f) : diffuse_material(1));
    builder.quad({-1e3f, -1e3f, 0}, {1e3f, -1e3f, 0}, {1e3f, 1e3f, 0}, {-1e3f, 1e3f, 0}, material,
                 c.pane ? kTriGlass | kTriThin : 0);
    const float e = c.elevation * kPiF / 180;
    builder.sun({std::cos(e), 0, std::sin(e)}, LinearRgb::grey(kRadiance));
    TraceScene scene = *builder.finish();
    scene.sun.cos_max = kCosMax;
    Pcg32 random(7, 8);
    constexpr int kPaths = 20'000;
    double sum = 0;
    for (int i = 0; i < kPaths; ++i) {
      const Vec3f origin{random.uniform() * 10, random.uniform() * 10, 5};
      sum += trace_path(scene, origin, {0, 0, -1}, random, options(1, c.strategy)).color.g;
    }
    const double mean = sum / kPaths;
    if (c.pane) {
      EXPECT_GT(mean, 0) << c.name;
    } else {
      const double expected = irradiance(e) / kPi;
      EXPECT_NEAR(mean, expected, 0.03 * expected + 1e-9) << c.name;
    }
  }
}

TEST(Render, SameBitsOnAnyNumberOfThreads) {
  const SharedTraceScene scene = lit_floor(true);
  const std::atomic<bool> cancel = false;
  for (const bool denoise : {false, true}) {
    const TraceSettings settings{
        .seed = 3, .width = 40, .height = 24, .samples = 4, .max_bounces = 8, .denoise = denoise};
    struct Made {
      FinishedRender render;
      Bytes picture;
    };
    const auto made = [&] {
      Made m{trace_run(scene, floor_camera(), settings, cancel, [](const TraceProgress&) {}).value(), {}};
      m.picture = tonemap_to_rgba8(40, 24, m.render.pixels, ToneMap::Aces, 0.5f).value().pixels;
      return m;
    };
    Made one;
    with_threads(1, [&] { one = made(); });
    for (const int threads : {3, 8}) {
      Made many;
      with_threads(threads, [&] { many = made(); });
      EXPECT_EQ(one.render.pixels, many.render.pixels) << threads << (denoise ? " denoised" : "");
      EXPECT_EQ(one.render.albedo, many.render.albedo);
      EXPECT_EQ(one.render.normals, many.render.normals);
      EXPECT_EQ(one.picture, many.picture);
    }
  }
}

/// What each pass of a render leaves, resolved, for renders that run passes in one go.
struct PassImages {
  std::vector<std::vector<float>> after_pass;
  std::uint32_t pass_index = 0;
};

constexpr TraceSettings kOverlapSettings{.seed = 5, .width = 48, .height = 40, .samples = 6, .max_bounces = 8};

/// The passes one call at a time on one thread: what the renders that overlap them must match.
PassImages passes_one_by_one(const SharedTraceScene& scene, std::uint32_t passes) {
  TraceRender render = trace_render_start(scene, floor_camera(), kOverlapSettings).value();
  const std::atomic<bool> cancel = false;
  PassImages images;
  with_threads(1, [&] {
    for (std::uint32_t pass = 0; pass < passes; ++pass) {
      EXPECT_TRUE(trace_next_pass(render, cancel));
      images.after_pass.push_back(resolve_accumulator(render, false));
    }
  });
  images.pass_index = render.pass_index;
  return images;
}

TEST(Render, PassesInOneGoAddEachPixelsSamplesInPassOrder) {
  const SharedTraceScene scene = lit_floor(true);
  const PassImages expected = passes_one_by_one(scene, kOverlapSettings.samples);
  const std::atomic<bool> cancel = false;
  for (const int threads : {1, 3, 8}) {
    // In two calls, each image seen by `after_pass` while the next pass's rows may already be traced.
    TraceRender render = trace_render_start(scene, floor_camera(), kOverlapSettings).value();
    std::vector<std::vector<float>> seen;
    const auto keep = [&](const TraceRender& traced) {
      seen.push_back(resolve_accumulator(traced, false));
      return true;
    };
    with_threads(threads, [&] {
      EXPECT_TRUE(trace_next_passes(render, 2, cancel, keep));
      EXPECT_TRUE(trace_next_passes(render, 100, cancel, keep));
    });
    EXPECT_EQ(seen, expected.after_pass) << threads << " threads";
    EXPECT_EQ(render.samples_done, kOverlapSettings.samples);
    EXPECT_EQ(render.pass_index, expected.pass_index);
    EXPECT_TRUE(trace_next_passes(render, 1, cancel, keep)) << "at the target";
    EXPECT_EQ(render.pass_index, expected.pass_index);
  }
}

TEST(Render, PassesInOneGoKeepTheRowsOfSeveralLaterPassesAsideWhileOneIsShown) {
  // While the first pass is shown, for far longer than the rest take, the other threads trace the later passes' rows
  // and keep them aside; each pass then goes into the image in its turn, the ones that are complete at once.
  const SharedTraceScene scene = lit_floor(true);
  const PassImages expected = passes_one_by_one(scene, kOverlapSettings.samples);
  const std::atomic<bool> cancel = false;
  TraceRender render = trace_render_start(scene, floor_camera(), kOverlapSettings).value();
  std::vector<std::vector<float>> seen;
  with_threads(8, [&] {
    EXPECT_TRUE(trace_next_passes(render, 100, cancel, [&](const TraceRender& traced) {
      if (traced.samples_done == 1) std::this_thread::sleep_for(std::chrono::milliseconds(300));
      seen.push_back(resolve_accumulator(traced, false));
      return true;
    }));
  });
  EXPECT_EQ(seen, expected.after_pass);
  EXPECT_EQ(render.samples_done, kOverlapSettings.samples);
  EXPECT_EQ(render.pass_index, expected.pass_index);
}

TEST(Render, PassesInOneGoEndEachPassOnceWhenItsRowsAllCameFromTheOtherThreads) {
  // One row a pass: while one thread shows a pass, another traces the next one's only row, often adding it just as
  // the first begins that pass with nothing kept aside. Each pass must be counted and shown once, one at a time.
  const SharedTraceScene scene = lit_floor(true);
  constexpr TraceSettings kOneRow{.seed = 5, .width = 24, .height = 1, .samples = 16, .max_bounces = 2};
  const std::atomic<bool> cancel = false;
  with_threads(8, [&] {
    for (int run = 0; run < 300; ++run) {
      TraceRender render = trace_render_start(scene, floor_camera(), kOneRow).value();
      std::vector<std::uint32_t> seen;
      std::atomic<int> showing = 0;
      ASSERT_TRUE(trace_next_passes(render, 100, cancel, [&](const TraceRender& traced) {
        EXPECT_EQ(showing.fetch_add(1), 0) << "two passes shown at once";
        seen.push_back(traced.samples_done);
        showing.fetch_sub(1);
        return true;
      }));
      std::vector<std::uint32_t> expected(kOneRow.samples);
      std::iota(expected.begin(), expected.end(), 1u);
      ASSERT_EQ(seen, expected) << "run " << run;
      ASSERT_EQ(render.samples_done, kOneRow.samples);
      ASSERT_EQ(render.pass_index, kOneRow.samples);
    }
  });
}

TEST(Render, PassesStoppedAfterAPassLeaveWholePassesAndGoOnFromThere) {
  const SharedTraceScene scene = lit_floor(true);
  const PassImages expected = passes_one_by_one(scene, kOverlapSettings.samples);
  const std::atomic<bool> cancel = false;
  TraceRender render = trace_render_start(scene, floor_camera(), kOverlapSettings).value();
  with_threads(8, [&] {
    EXPECT_TRUE(
        trace_next_passes(render, 100, cancel, [](const TraceRender& traced) { return traced.samples_done < 2; }));
    EXPECT_EQ(render.samples_done, 2u);
    EXPECT_EQ(render.pass_index, 2u);
    EXPECT_EQ(resolve_accumulator(render, false), expected.after_pass[1]);
    EXPECT_TRUE(trace_next_passes(render, 100, cancel, [](const TraceRender&) { return true; }));
  });
  EXPECT_EQ(resolve_accumulator(render, false), expected.after_pass.back());
}

TEST(Render, PassesCancelledInOneGoKeepTheRowsBegunBeforeTheCancel) {
  const SharedTraceScene scene = lit_floor(true);
  const PassImages expected = passes_one_by_one(scene, kOverlapSettings.samples);
  std::atomic<bool> cancel = false;
  TraceRender render = trace_render_start(scene, floor_camera(), kOverlapSettings).value();
  bool completed = true;
  with_threads(8, [&] {
    completed = trace_next_passes(render, 100, cancel, [&](const TraceRender& traced) {
      if (traced.samples_done == 2) cancel = true;
      return true;
    });
  });
  // Each row that was begun before the cancel was seen is kept: the passes after the second whose rows the others
  // traced whole while it was shown are complete, and the first one they had not finished has the rows they had begun.
  const std::uint32_t done = render.samples_done;
  ASSERT_GE(done, 2u);
  EXPECT_EQ(completed, done == kOverlapSettings.samples);
  EXPECT_EQ(render.pass_index, completed ? done : done + 1);
  const std::vector<float> pixels = resolve_accumulator(render, false);
  const std::size_t row_floats = 3 * std::size_t{kOverlapSettings.width};
  for (std::uint32_t y = 0; y < kOverlapSettings.height; ++y) {
    std::vector<float> weights;
    for (std::uint32_t x = 0; x < kOverlapSettings.width; ++x)
      weights.push_back(render.pixels[std::size_t{y} * kOverlapSettings.width + x].weight);
    const auto whole = static_cast<float>(done);
    ASSERT_THAT(weights, testing::AnyOf(testing::Each(whole), testing::Each(whole + 1))) << "row " << y;
    const std::vector<float>& passes = expected.after_pass[static_cast<std::size_t>(weights[0]) - 1];
    EXPECT_TRUE(std::equal(pixels.begin() + y * row_floats, pixels.begin() + (y + 1) * row_floats,
                           passes.begin() + y * row_floats))
        << "row " << y;
  }
}

TEST(Render, AFailureAfterAPassReachesTheCaller) {
  const SharedTraceScene scene = lit_floor(false);
  const std::atomic<bool> cancel = false;
  TraceRender render = trace_render_start(scene, floor_camera(), kOverlapSettings).value();
  with_threads(8, [&] {
    EXPECT_THROW(trace_next_passes(render, 100, cancel,
                                   [](const TraceRender&) -> bool { throw std::runtime_error("after a pass"); }),
                 std::runtime_error);
  });
}

TEST(Render, CancelledPassLeavesTheAccumulatorsAndDrawsFreshSequences) {
  const SharedTraceScene scene = lit_floor(false);
  TraceRender render = trace_render_start(scene, floor_camera(), {.width = 8, .height = 8, .samples = 2}).value();
  const std::atomic<bool> cancel = true;
  EXPECT_FALSE(trace_next_pass(render, cancel));
  EXPECT_EQ(render.samples_done, 0u);
  EXPECT_EQ(render.pass_index, 1u);
  EXPECT_THAT(resolve_accumulator(render, false), testing::Each(0.0f));
  const TraceGuides guides = trace_guides(render);
  EXPECT_THAT(guides.albedo, testing::Each(1.0f));
  EXPECT_THAT(guides.normals, testing::Each(0.0f));

  const FinishedRender stopped =
      trace_run(scene, floor_camera(), {.width = 8, .height = 8, .samples = 2}, cancel, [](const TraceProgress&) {
      }).value();
  EXPECT_TRUE(stopped.stopped);
  EXPECT_EQ(stopped.samples, 0u);
}

TEST(Render, SizesOutsideTheLimitsAreRefused) {
  const SharedTraceScene scene = lit_floor(false);
  const auto start = [&](std::uint32_t w, std::uint32_t h) {
    return trace_render_start(scene, floor_camera(), {.width = w, .height = h});
  };
  EXPECT_EQ(start(0, 720).error(), TraceError(trace_errors::InvalidSize{0, 720}));
  EXPECT_EQ(start(16385, 1).error(), TraceError(trace_errors::TooLarge{16385, 1}));
  EXPECT_EQ(start(8192, 2049).error(), TraceError(trace_errors::TooLarge{8192, 2049}));
  EXPECT_EQ(fmt_trace_error(start(8192, 2049).error()),
            "image too large for the path tracer: 8192x2049 (at most 4096×4096 pixels)");
}

TEST(Camera, ParallelViewsHaveNoDepthOfFieldAndFocusFallsBackToTheTarget) {
  Camera parallel = floor_camera();
  parallel.projection = Projection::Parallel;
  EXPECT_EQ(fit_trace_camera(parallel, 10, 10, {}, {}, 5, 100.0f).aperture, 0);
  const GpuCamera camera = gpu_camera_for_size(floor_camera(), 10, 10, {}, {}, 5, -3.0f);
  EXPECT_NEAR(camera.focus_distance, std::sqrt(60.0 * 60 + 40 * 40), 1e-3);
}

TEST(Camera, TheLensAsksForDepthOfFieldOnlyWithAnFStop) {
  EXPECT_EQ(trace_lens(floor_camera(), {}), TraceLens{});
  const TraceLens lens = trace_lens(floor_camera(), {.f_stop = 2, .focus_distance = 120});
  EXPECT_NEAR(lens.radius, focal_length_mm(floor_camera().fov_deg) / 4 / 25.4, 1e-5);
  EXPECT_EQ(lens.focus, 120.0f);
  // Without a distance of its own the lens focuses on the target.
  EXPECT_NEAR(*trace_lens(floor_camera(), {.f_stop = 2}).focus, std::sqrt(60.0 * 60 + 40 * 40), 1e-3);
}

}  // namespace
}  // namespace qm
