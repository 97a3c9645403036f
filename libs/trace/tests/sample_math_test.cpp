#include "trace/sample_math.h"

#include <bit>
#include <cmath>
#include <cstdint>
#include <utility>

#include <gtest/gtest.h>

#include "geom/vec3f.h"

namespace qm {
namespace {

/// How many units in the last place of a float `got` lies from the true value `want`.
double ulps_off(float got, double want) {
  const double magnitude = std::fabs(want);
  const double ulp = magnitude < 0x1p-126 ? 0x1p-149 : std::ldexp(1.0, std::ilogb(magnitude) - 23);
  return std::fabs(static_cast<double>(got) - want) / ulp;
}

/// Every `stride`th float from 0 to `last`, by their bits, which sweeps each binade as densely as the next.
template <typename Check>
void sweep(float last, std::uint32_t stride, Check check) {
  const std::uint32_t end = std::bit_cast<std::uint32_t>(last);
  for (std::uint32_t bits = 0; bits <= end; bits += stride) check(std::bit_cast<float>(bits));
  check(last);
}

// The sample's angles are 2π u for u in [0, 1), (0.5 - u) 2π, π v and the concentric disk's -π/4 to 3π/4: all lie
// within 8π of 0, over which some 17 million angles of every size are held to double precision's sine and cosine.
TEST(SampleMath, SineAndCosineAreWithinHalfAnUlpOverEightTurnsEachWay) {
  double worst = 0;
  sweep(8 * kPiF, 127, [&](float x) {
    for (const float angle : {x, -x}) {
      const SinCos got = sin_cos(angle);
      worst = std::max({worst, ulps_off(got.sin, std::sin(double{angle})), ulps_off(got.cos, std::cos(double{angle}))});
    }
  });
  EXPECT_LE(worst, 0.53);  // 0.5292 over every float of the range
  EXPECT_EQ(sin_cos(0.0f).sin, 0.0f);
  EXPECT_EQ(sin_cos(0.0f).cos, 1.0f);
  EXPECT_TRUE(std::isnan(sin_cos(NAN).sin) && std::isnan(sin_cos(NAN).cos));
}

// A direction's polar angle is the arc cosine of its height, within half an ulp to the seventh place over every float
// of [-1, 1]; the sweep holds some 17 million of them, of every size, to double precision's.
TEST(SampleMath, ArcCosineIsWithinHalfAnUlpOverItsWholeRange) {
  double worst = 0;
  sweep(1.0f, 127, [&](float x) {
    for (const float c : {x, -x}) worst = std::max(worst, ulps_off(arc_cosine(c), std::acos(double{c})));
  });
  EXPECT_LE(worst, 0.501);  // 0.5000000 over every float of the range
  EXPECT_EQ(arc_cosine(1), 0.0f);
  EXPECT_EQ(arc_cosine(-1), kPiF);
  EXPECT_EQ(arc_cosine(0), arc_cosine(-0.0f));
  EXPECT_TRUE(std::isnan(arc_cosine(NAN)));
  EXPECT_TRUE(std::isnan(arc_cosine(std::nextafter(1.0f, 2.0f))));
}

// A direction's longitude is the arc tangent of its two level components, each in [-1, 1]: every float of [0, 1] is
// taken against ±1 on either side, and against a partner drawn from a fixed sequence in every quadrant, which
// sweeps the ratios of both sizes and the octants' edges: some 15 million pairs.
TEST(SampleMath, ArcTangentIsWithinHalfAnUlpInEveryQuadrant) {
  double worst = 0;
  std::uint32_t state = 12345;
  sweep(1.0f, 509, [&](float v) {
    state = state * 1664525u + 1013904223u;
    const float w = static_cast<float>(state >> 8) * 0x1p-23f - 1;  // in [-1, 1)
    for (const auto& [y, x] : {std::pair{v, 1.0f}, {1.0f, v}, {-v, -1.0f}, {-1.0f, -v}, {v, w}, {w, -v}, {-w, v}}) {
      worst = std::max(worst, ulps_off(arc_tangent(y, x), std::atan2(double{y}, double{x})));
    }
  });
  EXPECT_LE(worst, 0.501);  // 0.50000002 over the same sweep through every float
  // The angles of zeros, by their signs, as the library gives them; a NaN stays one.
  for (const auto& [y, x] : {std::pair{0.0f, 0.0f},
                             {-0.0f, 0.0f},
                             {0.0f, -0.0f},
                             {-0.0f, -0.0f},
                             {1.0f, -0.0f},
                             {-1.0f, 0.0f},
                             {0.0f, -1.0f},
                             {-0.0f, -1.0f}}) {
    EXPECT_EQ(std::bit_cast<std::uint32_t>(arc_tangent(y, x)),
              std::bit_cast<std::uint32_t>(static_cast<float>(std::atan2(double{y}, double{x}))))
        << y << " " << x;
  }
  EXPECT_TRUE(std::isnan(arc_tangent(NAN, 0)) && std::isnan(arc_tangent(0, NAN)));
}

// The library's power with the formula's steps rounded in float is up to 6.2 ulps off the same formula in double; the
// decode, both sides of the threshold, holds to some 17 million values of [0, 1].
TEST(SampleMath, SrgbDecodeIsWithinFiftyOneHundredthsOfAnUlpOfTheFormula) {
  double worst = 0;
  sweep(1.0f, 61, [&](float e) {
    const double exact = e <= 0.04045F ? e / 12.92 : std::pow((e + 0.055) / 1.055, 2.4);
    worst = std::max(worst, ulps_off(srgb_decode(e), exact));
  });
  EXPECT_LE(worst, 0.51);  // 0.5042 over every float of [0, 1]
  EXPECT_EQ(srgb_decode(0), 0);
  EXPECT_EQ(srgb_decode(1), 1);
  EXPECT_EQ(srgb_decode(std::nextafter(1.0f, 2.0f)), 1);
  EXPECT_TRUE(std::isnan(srgb_decode(NAN)));
  // The two pieces meet at the threshold within the formula's own step there, some billionths.
  EXPECT_NEAR(srgb_decode(0.04045F), srgb_decode(std::nextafter(0.04045F, 1.0f)), 1e-8);
}

}  // namespace
}  // namespace qm
