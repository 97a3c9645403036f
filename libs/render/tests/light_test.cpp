/*
 * Checks the numbers behind the realistic look, from sRGB encoding and tone curves through the sky
 * model, surface shading and prefiltered environments to the finished `RealisticEnvironment` and
 * the material preview. Many tests use light whose answer is known beforehand, such as even white
 * or half a sphere lit, and allow a small error. Others feed NaN, negative, huge or empty input
 * and expect a defined result. The environment tests get their sky from a cache keyed by the
 * model's settings, so they also check what may and may not change that key.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "base/parallel.h"
#include "geom/aabb.h"
#include "image/encode.h"
#include "model/core/model.h"
#include "render/light/environment.h"
#include "render/light/environment_file.h"
#include "render/light/ground_patchwork.h"
#include "render/light/recent_cache.h"
#include "render/light/sky.h"
#include "render/light/tone_map.h"
#include "render/material_preview.h"
#include "render/pixel.h"
#include "render/tests/matchers.h"

namespace qm {
namespace {

constexpr LinearRgb kWhiteLight = LinearRgb::grey(1);

SkyModel sky_with_sun_at(double elevation_deg) {
  const double elevation = to_radians(elevation_deg);
  return build_sky_model(to_vec3f({std::cos(elevation), 0, std::sin(elevation)}), kGrassAlbedo, 2.5f);
}

ImageBytes hdr_file(LinearRgb radiance) { return encode_environment_hdr(uniform_environment(8, 4, radiance)).value(); }

TEST(Srgb, EncodingAgreesWithTheCurve) {
  for (int i = 0; i <= 20'000; ++i) {
    const double light = i / 20'000.0;
    const double encoded = light <= 0.0031308 ? 12.92 * light : 1.055 * std::pow(light, 1 / 2.4) - 0.055;
    // The tolerance is the half step of rounding to 8 bits plus a little for float error.
    ASSERT_NEAR(encode_srgb_pixel({static_cast<float>(light)}).r, 255 * encoded, 0.5001) << light;
  }
  EXPECT_EQ(encode_srgb_pixel({7, NAN, -1}), (Rgba8{255, 0, 0}));
}

TEST(ToneMap, CurvesRunFromBlackToWhite) {
  for (const ToneMap curve : {ToneMap::Aces, ToneMap::Neutral, ToneMap::Linear}) {
    EXPECT_EQ(tone_map_pixel({0, NAN, -1}, curve), LinearRgb{});
    EXPECT_THAT(tone_map_pixel(LinearRgb::grey(1e30f), curve), IsLight(kWhiteLight, 1e-4));
  }
  // This is (2.51 + 0.03) / (2.43 + 0.59 + 0.14), the widely used ACES fit at an input of 1.
  EXPECT_NEAR(tone_map_pixel({1, 0, 0}, ToneMap::Aces).r, 2.54 / 3.16, 1e-6);
  // The neutral curve takes 0.04 off each channel here and leaves colours this dim uncompressed.
  EXPECT_THAT(tone_map_pixel({0.7f, 0.5f, 0.2f}, ToneMap::Neutral), IsLight(LinearRgb{0.66f, 0.46f, 0.16f}, 1e-6));
}

TEST(Sky, NoonIsWhiteUnderBlueAndDuskIsRed) {
  // The NaNs in the sun's direction and in the last argument must not spread into the sky: the
  // result is a usable noon.
  const SkyModel noon = build_sky_model({NAN, 0, 0}, kGrassAlbedo, NAN);
  // An irradiance of pi makes a white matt surface send back a radiance of exactly 1.
  EXPECT_THAT(noon.sun_irr, IsLight(LinearRgb::grey(kPiF), 1e-3));
  EXPECT_EQ(noon.exposure, 1);
  const LinearRgb blue = sky_radiance(noon, {1, 0, 1});
  EXPECT_GT(blue.b, 1.5 * blue.g);
  EXPECT_GT(blue.g, blue.r);
  // A clear sky adds about a tenth to the sun's light.
  EXPECT_NEAR(noon.sky_irr.luminance() / kPi, 0.12, 0.06);

  const SkyModel dusk = sky_with_sun_at(2);
  EXPECT_GT(dusk.sun_irr.r, 3 * dusk.sun_irr.b);
  EXPECT_GT(dusk.exposure, 1);
  EXPECT_GT(sky_radiance(dusk, {1, 0, 0.1f}).r, 3 * sky_radiance(dusk, {-1, 0, 0.1f}).r);
  // The sun stands in the plane y = 0, so directions mirrored in y must match.
  EXPECT_THAT(sky_radiance(dusk, {1, 0.5f, 0.2f}), IsLight(sky_radiance(dusk, {1, -0.5f, 0.2f}), 1e-5));
  // Just below the horizon the sky must join what lies above it without a step.
  EXPECT_THAT(sky_radiance(dusk, {0, 1, -1e-5f}), IsLight(sky_radiance(dusk, {0, 1, 0}), 1e-4));
}

// Azimuths on either side of the sun that meet behind the -x axis are as far from it as their mirror images.
TEST(Sky, IsTheSameOnEitherSideOfTheSunAcrossTheBackOfTheCircle) {
  // An azimuth jumps from pi to -pi behind the -x axis. Suns a hair to either side of that line
  // would show a seam if the difference of two azimuths were not wrapped.
  for (const Vec3f sun : {Vec3f{-1, 0, 0.3f}, Vec3f{-1, -1e-6f, 0.3f}, Vec3f{-1, 1e-6f, 0.3f}}) {
    const SkyModel sky = build_sky_model(sun, kGrassAlbedo, NAN);
    for (const float side : {0.2f, 1.5f, 3.0f}) {
      EXPECT_THAT(sky_radiance(sky, {-1, side, 0.3f}), IsLight(sky_radiance(sky, {-1, -side, 0.3f}), 1e-4))
          << sun.y << " " << side;
    }
  }
}

TEST(Sky, GlowsAfterTheSunHasSet) {
  // The sun's disc is about half a degree across, so its upper rim is still up when its centre is
  // 0.2 degrees down.
  EXPECT_GT(sky_with_sun_at(-0.2).sun_irr.r, 0);
  const SkyModel twilight = sky_with_sun_at(-4);
  EXPECT_EQ(twilight.sun_irr, LinearRgb{});
  EXPECT_GT(twilight.sky_irr.b, 0.01);
  EXPECT_EQ(sky_with_sun_at(-80).exposure, 800);
}

TEST(Sky, IsTheSameOnOneThread) {
  SkyKey key{.sun_direction = {0.6f, 0, 0.8f}, .ground_albedo = kGrassAlbedo};
  const SkyLight shared = build_sky_light(key);
  with_threads(1, [&] {
    const SkyLight alone = build_sky_light(key);
    EXPECT_EQ(alone.sh, shared.sh);
    EXPECT_TRUE(alone.levels.back().pixels == shared.levels.back().pixels);
  });
}

TEST(PhysicalSky, TheGroundUnderAModelIsGreenAndItsShadowsKeepTheSkysLight) {
  const SkyModel sky = build_sky_model({0, -0.8f, 0.6f}, kGrassAlbedo, 2.5f);
  const LinearRgb ground = sky_radiance(sky, {0, 0, -1});
  EXPECT_GT(ground.g, ground.b);

  // The sun's part of the light on the ground; a shadow keeps the remainder. It is larger in red
  // than in blue because the light of the sky is the bluer of the two.
  const LinearRgb share = sun_share_on_ground(sky);
  EXPECT_TRUE(share.r < 1 && share.r > share.b && share.b > 0.5f);
  EXPECT_EQ(sun_share_on_ground(build_sky_model({0, -1, -0.1f}, kGrassAlbedo, 2.5f)), LinearRgb{});
}

TEST(GroundPatchwork, VariesWithinItsLimits) {
  Aabb seen;
  for (float x = -5000; x < 5000; x += 37) {
    const LinearRgb tint = ground_patchwork_tint(x, x * 0.3f);
    seen.add(Vec3{tint.r, tint.g, tint.b});
  }
  EXPECT_TRUE((Aabb{{0.5, 0.5, 0.5}, {1.6, 1.6, 1.6}}.contains(seen)));
  EXPECT_GT(seen.size().x, 0.4);
  // Far away or at NaN the tint is plain white, where the pattern's coordinates would no longer
  // mean anything.
  EXPECT_EQ(ground_patchwork_tint(1e9f, 0), kWhiteLight);
  EXPECT_EQ(ground_patchwork_tint(5, NAN), kWhiteLight);
}

TEST(Pbr, AWhiteSurfaceReturnsTheLightItGets) {
  const PbrSurface chalk{.base_color = kWhiteLight, .roughness = 1};
  // The tolerance of 0.04 leaves room for the faint gloss that a non-metal has on top of its matt
  // colour.
  EXPECT_THAT(pbr_direct_light(chalk, kZenith, kZenith, kZenith, LinearRgb::grey(kPiF)), IsLight(kWhiteLight, 0.04));
  EXPECT_EQ(pbr_direct_light(chalk, kZenith, kZenith, -kZenith, kWhiteLight), LinearRgb{});

  const Vec3f aslant{0.6f, 0, 0.8f};
  EXPECT_THAT(pbr_ambient_light(chalk, kZenith, aslant, kWhiteLight, kWhiteLight), IsLight(kWhiteLight, 1e-5));
  // A metal has no matt part, so the black passed as diffuse light does not matter and the white
  // reflection takes on the base colour.
  const PbrSurface gold_mirror{.base_color = {1, 0.8f, 0.3f}, .metallic = 1, .roughness = 0};
  EXPECT_THAT(pbr_ambient_light(gold_mirror, kZenith, aslant, {}, kWhiteLight), IsLight(gold_mirror.base_color, 0.01));
}

TEST(Prefilter, EvenLightStaysEven) {
  const auto levels = prefilter_environment(uniform_environment(32, 16, kWhiteLight));
  const ShCoefficients sh = sh_project_environment(levels, 1);
  for (const Vec3f direction : {kZenith, Vec3f{0.6f, -0.8f, 0}}) {
    // Even radiance of 1 gives 1 and not pi, so `sh_irradiance` is already divided by pi and can
    // be multiplied by a surface's colour directly.
    EXPECT_THAT(sh_irradiance(sh, direction), IsLight(kWhiteLight, 1e-3));
    for (const float roughness : {0.0f, 0.5f, 1.0f, NAN}) {
      EXPECT_THAT(environment_radiance(levels, 1, direction, roughness), IsLight(kWhiteLight, 1e-5));
    }
  }
}

TEST(Prefilter, AQuarterTurnCarriesLightFromXToY) {
  const auto levels =
      prefilter_environment(paint_environment(64, 32, [](Vec3f d) { return d.x > 0 ? kWhiteLight : LinearRgb{}; }));
  const ShCoefficients sh = sh_project_environment(levels, kPiF / 2);
  EXPECT_NEAR(environment_radiance(levels, kPiF / 2, {0, 1, 0}, 0).r, 1, 1e-6);
  EXPECT_NEAR(environment_radiance(levels, kPiF / 2, {0, -1, 0}, 0).r, 0, 1e-6);
  EXPECT_NEAR(sh_irradiance(sh, {0, 1, 0}).r, 1, 0.01);
  // Straight up, half of the visible dome is lit whichever way the light is turned.
  EXPECT_NEAR(sh_irradiance(sh, kZenith).r, 0.5, 0.01);
  // Only a rough surface mirrors some of the light from around the corner.
  EXPECT_LT(environment_radiance(levels, 0, {-0.3f, 1, 0}, 0).r, 0.01);
  EXPECT_GT(environment_radiance(levels, 0, {-0.3f, 1, 0}, 0.8f).r, 0.2);
}

TEST(EnvironmentImage, WrapsAroundButNotOverThePoles) {
  const EnvironmentImage image{2, 2, {{0}, {1}, {2}, {5}}};
  // The left edge lies between the last and the first column, so 0 and 1 average to 0.5. Below,
  // -0.25 wraps round to 0.75, the middle of the second column, while the row stays at the bottom:
  // 5.
  EXPECT_EQ(environment_bilinear(image, {0, 0}).r, 0.5);
  EXPECT_EQ(environment_bilinear(image, {-0.25f, 1}).r, 5);
  EXPECT_EQ(downsample_environment(image).pixels[0].r, 2);
}

TEST(EnvironmentImage, LoadsAnyImageAsLinearLight) {
  // The image is brought to a width of 256 and half that in height. Its alpha is 128 too, yet does
  // not dim the result: 128 / 255 decodes to 0.2158.
  const EnvironmentImage grey = load_environment_image(encode_image_png({257, 1, Bytes(4 * 257, 128)}).value()).value();
  EXPECT_EQ(std::pair(grey.width, grey.height), std::pair(256u, 128u));
  EXPECT_NEAR(grey.pixels[0].g, 0.2158, 1e-3);

  // Radiance is held between 0 and 65'000, so the 1e5 and the -1 are both cut.
  const EnvironmentImage bright = load_environment_image(encode_image_exr({1, 1, {1e5, -1, 4}}).value()).value();
  EXPECT_THAT(bright.pixels[0], IsLight(LinearRgb{65'000, 0, 4}, 1e-4));

  const EnvironmentImage studio = studio_environment_image(128);
  // The HDR format keeps 8 bits a channel under a shared exponent, hence the looser tolerance.
  EXPECT_THAT(load_environment_image(encode_environment_hdr(studio).value())->pixels[0],
              IsLight(studio.pixels[0], 0.005));
  EXPECT_EQ(load_environment_image({}).error().message(), "unreadable image: empty");
}

/// The environment around the cached light of the model's own sky, as pictures of the model have it.
RealisticEnvironment environment_of(const Model& model) {
  return build_realistic_environment(model, sky_light_cached(sky_cache_key(model)));
}

TEST(Environment, ExposureAndToneMapKeepTheSky) {
  Model model;
  const RealisticEnvironment first = environment_of(model);
  EXPECT_TRUE(first.sun_active);

  model.rendering.environment.exposure_ev = 2;
  model.rendering.environment.tone_map = ToneMap::Linear;
  const RealisticEnvironment second = environment_of(model);
  // Compares pointers: neither setting is part of the cache key, so the same sky is handed out
  // again.
  EXPECT_EQ(second.sky, first.sky);
  // Two stops multiply by 4, and 0.125 * 4 = 0.5 encodes to 188.
  EXPECT_EQ(second.display(LinearRgb::grey(0.125f)), (Rgba8{188, 188, 188}));

  model.rendering.shadows.minutes = 0;
  EXPECT_FALSE(environment_of(model).sun_active);
}

TEST(Environment, KeyFollowsTheGroundsAlphaAndTheImagesBytes) {
  Model model;
  const SkyKey stock = sky_cache_key(model);
  model.rendering.style.background.ground_color.a = 254;
  EXPECT_FALSE(sky_cache_key(model) == stock);

  model.rendering.environment.sky = HdriSky{"sky.hdr"};
  const auto zenith = [&] { return environment_of(model).sky->radiance(kZenith, 0); };
  // The model has no image of that name yet, so the sky falls back to an even grey.
  EXPECT_EQ(zenith(), LinearRgb::grey(0.5f));
  // Files of one length, each freed before the next is made, tend to land at one address.
  for (const float level : {1.0f, 2.0f}) {
    model.texture_images = {};
    model.texture_images.insert("sky.hdr", hdr_file(LinearRgb::grey(level)));
    // A key made from the file's name or address could hand back the first sky for the second
    // file.
    EXPECT_THAT(zenith(), IsLight(LinearRgb::grey(level), 0.02));
  }
}

TEST(RecentCache, DropsTheLeastRecentlyUsed) {
  RecentCache<char, int> cache(2);
  std::string built;
  for (const char key : std::string_view("abacab")) {
    cache.get(key, [&] {
      built += key;
      return 0;
    });
  }
  // The second and third `a` are hits. The first of them makes `b` the older entry, so `c` pushes
  // `b` out and it is built again at the end.
  EXPECT_EQ(built, "abcb");
}

TEST(MaterialPreview, IsASphereOfTheMaterialsColourAndOpacity) {
  const RgbaImage red = material_sphere_preview({200, 0, 0}, {}, nullptr, 64, 1);
  EXPECT_EQ(pixel_at(red, 0, 0), (Rgba8{0, 0, 0, 0}));
  const Rgba8 middle = pixel_at(red, 32, 32);
  EXPECT_EQ(middle.a, 255);
  EXPECT_GT(middle.r, 2 * middle.g);

  // A size of 0 still gives a picture that reaches pixel (4, 4). With the same default colour,
  // that pixel is empty without transmission but has an alpha of 217 at a transmission of 0.5.
  EXPECT_EQ(pixel_at(material_sphere_preview({}, {}, nullptr, 0, 0), 4, 4).a, 0);
  EXPECT_EQ(pixel_at(material_sphere_preview({}, {.transmission = 0.5f}, nullptr, 0, 0), 4, 4).a, 217);
}

}  // namespace
}  // namespace qm
