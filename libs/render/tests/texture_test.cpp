/*
 * Pins down how images become textures and how the procedural patterns are drawn, mostly with
 * values small enough to work out by hand. Small images go through the same constructor that the
 * file decoder uses, and the results are read back by sampling or by comparing the stored levels.
 * The pattern tests draw whole images and look at single pixels or count colours, which ties them
 * to the layouts and the noise underneath.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "image/encode.h"
#include "render/pixel.h"
#include "render/tests/fixtures/meshes.h"
#include "render/tests/matchers.h"
#include "render/texture/color_pattern.h"
#include "render/texture/decoded_texture.h"
#include "render/texture/noise.h"
#include "render/texture/surface_maps.h"

namespace qm {
namespace {

// The low alphas of both colours are deliberate input: patterns must come out opaque whatever
// alpha they are given.
constexpr Rgba8 kBase{160, 80, 60, 10};
constexpr Rgba8 kAccent{200, 200, 190, 20};

/// An opaque image whose red channel holds these values, row by row.
RgbaImage reds(std::uint32_t width, std::initializer_list<std::uint8_t> values) {
  // The height is the number of values divided by the width, so the values must fill whole rows.
  RgbaImage image{width, static_cast<std::uint32_t>(values.size()) / width, {}};
  for (const std::uint8_t red : values) image.pixels.insert(image.pixels.end(), {red, 0, 0, 255});
  return image;
}

TEST(DecodedTexture, RepeatsWithVUpwards) {
  const DecodedTexture texture = decoded_texture_new(reds(2, {0, 40, 100, 220})).value();
  // The top row is 0, 40 and the bottom row 100, 220, with texel centres at 0.25 and 0.75. At v =
  // 0 the lookup falls on the seam between bottom and top, so column 0 gives (100 + 0) / 2 = 50. A
  // lod of 0.5 rounds up to the single texel of level 1, (360 + 2) / 4 = 90 in whole numbers.
  // Coordinates that are not finite count as 0, which is the corner where all four texels mix to
  // 90, and a lod that is not finite reads level 0.
  const struct {
    TextureLookup at;
    float red;
  } cases[]{{{0.25f, 0.75f}, 0},       {{0.75f, 0.25f}, 220},    {{-1.25f, 3.25f}, 220},     {{0.5f, 0.75f}, 20},
            {{0, 0.75f}, 20},          {{0.25f, 0}, 50},         {{0.25f, 0.75f, 0.49f}, 0}, {{0.25f, 0.75f, 0.5f}, 90},
            {{0.25f, 0.75f, 100}, 90}, {{0.25f, 0.75f, NAN}, 0}, {{NAN, INFINITY}, 90},      {{-1e-9f, 0.75f}, 20}};
  for (const auto& [at, red] : cases) EXPECT_NEAR(texture.sample(at)[0] * 255, red, 1e-3) << at.u << ' ' << at.v;
}

TEST(DecodedTexture, ReadsEachChannelAsItsOwnByte) {
  // Bytes above 127 would turn negative if they were widened with their sign, and the four values
  // of a texel differ so that swapped channels show.
  const std::uint8_t first[4]{0, 1, 128, 255}, second[4]{255, 254, 127, 200};
  RgbaImage image{2, 1, {}};
  image.pixels.insert(image.pixels.end(), std::begin(first), std::end(first));
  image.pixels.insert(image.pixels.end(), std::begin(second), std::end(second));
  const DecodedTexture texture = decoded_texture_new(image).value();
  // At a texel's centre the mix is that texel alone.
  for (const auto& [u, bytes] : {std::pair{0.25f, first}, std::pair{0.75f, second}}) {
    const RgbaF at = texture.sample({u, 0.5f});
    for (int channel = 0; channel < 4; ++channel)
      EXPECT_EQ(at[channel], bytes[channel] / 255.0f) << u << ' ' << channel;
  }
}

TEST(DecodedTexture, KnowsItsLevelsMeanAndOpacity) {
  // The last column and the last row are dropped by halving, as 5x3 becomes 2x1: (10 + 20 + 50 +
  // 60 + 2) / 4 = 35 and (30 + 40 + 70 + 81 + 2) / 4 = 55. The mean does count them: 2146 / 15 =
  // 143, rounded down.
  RgbaImage image = reds(5, {10, 20, 30, 40, 255, 50, 60, 70, 81, 255, 255, 255, 255, 255, 255});
  const DecodedTexture texture = decoded_texture_new(image).value();
  EXPECT_THAT(texture.levels, testing::ElementsAre(image, reds(2, {35, 55}), reds(1, {45})));
  EXPECT_EQ(texture.mean_colour, (Rgba8{143, 0, 0}));
  EXPECT_FALSE(texture.has_alpha);

  // One alpha of 254 among fifteen texels brings the mean alpha to 254.9, which rounds down to 254
  // and so marks the texture as translucent.
  image.pixels[3] = 254;
  EXPECT_TRUE(decoded_texture_new(image)->has_alpha);
  // The size is now 3x3 while the pixels still fill 5x3, so it is the byte count that is refused,
  // not the sides.
  image.width = 3;
  EXPECT_EQ(decoded_texture_new(image).error().message(), "unsupported image size 3x3");
}

TEST(DecodedTexture, ClearTexelsTakeTheColourNextToThemSoEdgesFadeWithoutDarkening) {
  const DecodedTexture edge = decoded_texture_new({2, 1, {200, 0, 0, 255, 0, 0, 0, 0}}).value();
  // Halfway between the two texels the red would be 100 if the clear one had kept its black.
  const RgbaF between = edge.sample({0.5f, 0.5f});
  EXPECT_NEAR(between[0] * 255, 200, 1e-3);
  EXPECT_NEAR(between[3], 0.5, 1e-6);

  // Between two colours a clear texel takes their mean, the texture wrapping round, and the next ring out takes the
  // colours of the first; what shows and every alpha stay as they were.
  const RgbaImage row{5, 1, {200, 0, 0, 255, 0, 0, 0, 0, 0, 100, 0, 128, 0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(decoded_texture_new(row)->levels[0].pixels,
            (Bytes{200, 0, 0, 255, 100, 50, 0, 0, 0, 100, 0, 128, 0, 100, 0, 0, 200, 0, 0, 0}));
  // Texels 1, 3, 5 and 6 touch a visible one and are filled first. Texel 2 waits for the second
  // ring and then mixes its neighbours 1 and 3 into 100, 100, 0.
  const RgbaImage rings{
      7, 1, {200, 0, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 200, 0, 255, 0, 0, 0, 0, 0, 0, 0, 0}};
  EXPECT_EQ(
      decoded_texture_new(rings)->levels[0].pixels,
      (Bytes{200, 0, 0, 255, 200, 0, 0, 0, 100, 100, 0, 0, 0, 200, 0, 0, 0, 200, 0, 255, 0, 200, 0, 0, 200, 0, 0, 0}));
}

TEST(DecodedTexture, ReducesALargeFile) {
  const DecodedTexture texture =
      decode_texture_image(encode_image_png({3000, 10, Bytes(4 * 3000 * 10, 255)}).value()).value();
  // The longer side shrinks to the limit and the other keeps the proportion: 10 * 2048 / 3000 =
  // 6.8, stored as 7.
  EXPECT_EQ(std::pair(texture.width, texture.height), std::pair(2048u, 7u));
  EXPECT_EQ(std::pair(texture.file_width, texture.file_height), std::pair(3000u, 10u));

  EXPECT_EQ(decode_texture_image({}).error().message(), "unreadable image: empty");
  EXPECT_THAT(decode_texture_image(bytes_of("no picture")).error().message(),
              testing::StartsWith("unreadable image: "));
}

TEST(Noise, RepeatsAndPassesThroughItsLattice) {
  // Whole coordinates land on a lattice point, so no mixing takes place: -3 wraps to 1 in a period
  // of 4, and 9 to 1 in a period of 8.
  EXPECT_EQ(value_noise(-3, 9, 4, 8, 5), lattice_random(1, 1, 5));
  EXPECT_EQ(value_noise(0.25f, 1.5f, 4, 8, 5), value_noise(4.25f, -6.5f, 4, 8, 5));
  for (float v = 0; v < 1; v += 0.07f) {
    const CellularNoise left = cellular_noise(28, 141, 0, v);
    const CellularNoise right = cellular_noise(28, 141, 1, v);
    EXPECT_LE(left.f1, left.f2);
    // The distances are worked out near x = 0 and near x = 28, where floats round differently, so
    // they only come close. The cell value depends on the wrapped cell alone and must match
    // exactly.
    EXPECT_NEAR(left.f1, right.f1, 1e-4);
    EXPECT_EQ(left.cell_value, right.cell_value);
  }
}

TEST(ColorPattern, EveryPatternIsOpaqueAndVaried) {
  for (const auto& [pattern, name] : Words<ColorPattern>::table) {
    const RgbaImage image = pattern_color_image(pattern, 32, kBase, kAccent);
    EXPECT_FALSE(decoded_texture_new(image)->has_alpha) << name;
    EXPECT_LT(count_pixels(image, pixel_at(image, 5, 5)), image.pixel_count()) << name;
  }
}

TEST(ColorPattern, JointsTakeTheAccent) {
  const Rgba8 accent = kAccent.with_alpha(255);
  // A size of 0 is raised to 8 pixels, one for each square, so half of the 64 take the accent.
  const RgbaImage checker = pattern_color_image(ColorPattern::Checker, 0, kBase, kAccent);
  EXPECT_EQ(count_pixels(checker, accent), 32);
  EXPECT_EQ(pixel_at(checker, 1, 0), accent);

  // The upright joints of the second course lie a quarter along from those of the first.
  const RgbaImage brick = pattern_color_image(ColorPattern::Brick, 64, kBase, kAccent);
  EXPECT_EQ(pixel_at(brick, 32, 8), accent);
  EXPECT_NE(pixel_at(brick, 32, 24), accent);
  EXPECT_EQ(pixel_at(brick, 16, 24), accent);

  // This pixel lies in a gap between boards, where the accent is darkened by 0.6: 200 * 0.4 = 80
  // and 190 * 0.4 = 76.
  EXPECT_EQ(pixel_at(pattern_color_image(ColorPattern::Decking, 64, kBase, kAccent), 20, 0), (Rgba8{80, 80, 76}));
}

TEST(SurfaceMaps, TilesAreGlossyAndSlopeIntoRoughGrout) {
  const SurfaceMaps tiles = pattern_normal_image(SurfacePreset::Tiles, 128);
  // A flat surface is stored as 128, 128, 255; red below 128 leans left and green above it leans
  // up.
  EXPECT_EQ(pixel_at(tiles.normal, 32, 32), (Rgba8{128, 128, 255}));
  EXPECT_LT(pixel_at(tiles.normal, 2, 32).r, 60) << "the left rim faces left";
  EXPECT_GT(pixel_at(tiles.normal, 32, 2).g, 195) << "the top rim faces up";
  // Green carries the roughness here: 230 in the grout against less than 45 on the tile.
  EXPECT_THAT(pixel_at(tiles.roughness, 0, 0), IsColour(Rgba8{255, 230, 255}));
  EXPECT_LT(pixel_at(tiles.roughness, 32, 32).g, 45);
}

TEST(SurfaceMaps, EveryPresetHasRelief) {
  for (const auto& [preset, name] : Words<SurfacePreset>::table) {
    const RgbaImage normal = pattern_normal_image(preset, 50).normal;
    EXPECT_LT(count_pixels(normal, {128, 128, 255}), normal.pixel_count()) << name;
  }
}

}  // namespace
}  // namespace qm
