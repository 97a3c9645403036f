/*
 * Pins down which hex texts are read, what a failure quotes, how channels round and clamp, and
 * that the sRGB curve can be undone for each byte.
 */
#include "color/color.h"

#include <cmath>
#include <string>

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(Colour, ReadsThreeSixOrEightHexDigits) {
  EXPECT_EQ(parse_hex_colour("#aBc"), (Rgba8{0xaa, 0xbb, 0xcc}));
  // The no-break space counts as white space here, and more than one "#" is accepted.
  EXPECT_EQ(parse_hex_colour("\u00a0 ##123456\n"), (Rgba8{0x12, 0x34, 0x56}));
  EXPECT_EQ(parse_hex_colour("f2345678"), (Rgba8{0xf2, 0x34, 0x56, 0x78}));
  for (const char* text : {"#0a0b0c", "#0a0b0c0d"}) EXPECT_EQ(hex_colour_text(parse_hex_colour(text).value()), text);
}

TEST(Colour, ABadTextIsQuotedUpToItsThirtySecondCharacter) {
  // All of these are shorter than the limit, so the error is the untrimmed input, leading blank
  // included.
  for (const std::string text : {"", "#", " #1234", "#ggg", "#ééé", "+12", "-12", "0x1", "#12 456"}) {
    EXPECT_EQ(parse_hex_colour(text), fail(text));
  }
  // "é" takes two bytes in UTF-8, so this tells a limit of 32 characters from one of 32 bytes.
  EXPECT_EQ(parse_hex_colour("é" + std::string(39, 'f')), fail("é" + std::string(31, 'f')));
}

TEST(Colour, ChannelsRoundHalvesUpAndStayInRange) {
  const Rgba8 a{0, 255, 10, 0};
  const Rgba8 b{255, 0, 10, 100};
  // Both 127.5s round up to 128, whichever way the channel runs.
  EXPECT_EQ(lerp_rgba8(a, b, 0.5F), (Rgba8{128, 128, 10, 50}));
  EXPECT_EQ(lerp_rgba8(a, b, -1), a);
  EXPECT_EQ(lerp_rgba8(a, b, NAN), a);
  EXPECT_EQ(lerp_rgba8(a, b, 2), b);
  EXPECT_EQ(rgba8_from_floats({0.5F, 1.5F, -1, NAN}), (Rgba8{128, 255, 0, 0}));
}

TEST(Colour, TheSrgbCurveGoesThereAndBack) {
  EXPECT_NEAR(srgb_to_linear(128 / 255.0F), 0.21586, 1e-5);
  for (int byte = 0; byte < 256; ++byte) {
    EXPECT_EQ(channel_from_float(linear_to_srgb(srgb_to_linear(static_cast<float>(byte) / 255))), byte);
  }
}

}  // namespace
}  // namespace qm
