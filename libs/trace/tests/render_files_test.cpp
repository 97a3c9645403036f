/*
 * Turns small float images into 8-bit pixels and into EXR and HDR files, reading the files back to
 * see what survives, and runs the denoiser on a 9 × 9 image with hand-made guides. Pixels are flat
 * lists of three floats, row by row, so channel c of pixel p is at 3p + c.
 */
#include "trace/render_files.h"

#include <cmath>
#include <limits>

#include <gmock/gmock.h>

#include "image/decode.h"
#include "trace/denoise.h"

namespace qm {
namespace {

constexpr float kNan = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(RenderFiles, ToneMappingOfAWhitePixel) {
  const std::vector<float> white{1, 1, 1};
  EXPECT_EQ(tonemap_to_rgba8(1, 1, white, ToneMap::Linear, 0).value().pixels, (Bytes{255, 255, 255, 255}));
  EXPECT_EQ(tonemap_to_rgba8(1, 1, white, ToneMap::Aces, 0).value().pixels, (Bytes{232, 232, 232, 255}));
  EXPECT_EQ(tonemap_to_rgba8(1, 1, white, ToneMap::Aces, 30).value(),
            tonemap_to_rgba8(1, 1, white, ToneMap::Aces, 20).value());
  // An exposure that is NaN counts as 0.
  EXPECT_EQ(tonemap_to_rgba8(1, 1, white, ToneMap::Aces, kNan).value(),
            tonemap_to_rgba8(1, 1, white, ToneMap::Aces, 0).value());
  EXPECT_EQ(tonemap_to_rgba8(0, 1, {}, ToneMap::Aces, 0).error(), "invalid image size 0x1");
}

TEST(RenderFiles, LinearFilesKeepLightAndDropWhatIsNotLight) {
  // Two pixels: the negative, NaN and infinite channels are to become 0, while 2.5 and 7 stay
  // above 1.
  const std::vector<float> pixels{2.5f, -1, kNan, kInf, 0.25f, 7};
  const DecodedFloats exr = decode_float_image(encode_exr(2, 1, pixels).value()).value();
  EXPECT_TRUE(exr.linear);
  EXPECT_EQ(exr.image.pixels, (std::vector<float>{2.5f, 0, 0, 0, 0.25f, 7}));
  const DecodedFloats hdr = decode_float_image(encode_hdr(2, 1, pixels).value()).value();
  // HDR's three channels share an exponent and keep eight bits each, so near 2.5 the step is 4 /
  // 256, about 0.016.
  EXPECT_NEAR(hdr.image.pixels[0], 2.5f, 0.02f);
  EXPECT_EQ(hdr.image.pixels[1], 0);
  EXPECT_EQ(encode_exr(3, 1, pixels).error(), "size mismatch");
}

TEST(Denoise, ConstantImageComesBackAndZeroNormalsStayApart) {
  constexpr std::uint32_t kSide = 9;
  const std::size_t n = kSide * kSide;
  std::vector<float> colour(3 * n, 0.5f);
  TraceGuides guides{std::vector<float>(3 * n, 0.7f), std::vector<float>(3 * n, 0), std::vector<float>(n, 0.01f)};
  for (std::size_t p = 0; p < n; ++p) guides.normals[3 * p + 2] = 1;
  // A weighted mean of equal values is that value whatever the weights, if they are normalised.
  EXPECT_THAT(denoise_atrous(kSide, kSide, colour, guides), testing::Each(testing::FloatNear(0.5f, 1e-5f)));
  // The left column is sky: it keeps its own colour, and gives none to the surface beside it.
  for (std::size_t y = 0; y < kSide; ++y) {
    const std::size_t p = y * kSide;
    // A normal of zero length marks a pixel without a surface.
    guides.normals[3 * p + 2] = 0;
    for (int c = 0; c < 3; ++c) colour[3 * p + c] = 5;
  }
  const std::vector<float> out = denoise_atrous(kSide, kSide, colour, guides);
  // Index 0 is in the sky column, index 3 the first channel of its neighbour.
  EXPECT_NEAR(out[0], 5, 1e-4);
  EXPECT_NEAR(out[3], 0.5f, 1e-4);
  EXPECT_EQ(denoise_atrous(kSide, kSide, colour, {}), colour);
}

}  // namespace
}  // namespace qm
