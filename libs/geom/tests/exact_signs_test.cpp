#include "geom/exact_signs.h"

#include <cmath>

#include <gmock/gmock.h>

namespace qm {
namespace {

/// The step between doubles from 1 to 2, and half of it between 0.5 and 1.
constexpr double kStep = 0x1p-52;

int sign_of(int value) { return (value > 0) - (value < 0); }

TEST(ExactSigns, TurnNearALineIsToldByWhichSideThePointLiesOn) {
  // The line y = x through (12, 12) and (24, 24), and points a few steps off it near (0.5, 0.5): the rounded
  // determinant gets many of these wrong, the exact sign none. Scaled by a power of two, every point keeps its side,
  // also where the products of the differences come near the ends of the range of doubles.
  for (const double scale : {1.0, 0x1p-450, 0x1p500}) {
    int rounded_wrong = 0;
    const Vec2 a = Vec2{12, 12} * scale, b = Vec2{24, 24} * scale;
    for (int i = 0; i < 32; ++i) {
      for (int j = 0; j < 32; ++j) {
        const Vec2 point = Vec2{0.5 + i * kStep, 0.5 + j * kStep} * scale;
        const int expected = sign_of(j - i);
        EXPECT_EQ(orient2d_sign(a, b, point), expected) << scale << ' ' << i << ' ' << j;
        EXPECT_EQ(orient2d_sign(b, point, a), expected) << scale << ' ' << i << ' ' << j;
        const double rounded = orientation(a, b, point);
        rounded_wrong += (rounded > 0) - (rounded < 0) != expected;
      }
    }
    EXPECT_GT(rounded_wrong, 0) << scale;
  }
  EXPECT_EQ(orient2d_sign({0, 0}, {1, 0}, {0, 1}), 1);
  EXPECT_EQ(orient2d_sign({0, 0}, {0, 1}, {1, 0}), -1);
  EXPECT_EQ(orient2d_sign({0.1, 0.3}, {0.1, 0.3}, {7, -2}), 0);
}

TEST(ExactSigns, SideOfAPlaneIsToldForPointsASingleStepOffIt) {
  // The plane z = x + y, through three points that turn counter-clockwise seen from its upper side; points below it
  // give 1. Its points near (0.5, 0.5, 1) lie on it exactly where the steps add up.
  const Vec3 a{12, 12, 24};
  const Vec3 b{24, 12, 36};
  const Vec3 c{12, 24, 36};
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 8; ++j) {
      for (int k = 0; k < 16; ++k) {
        const Vec3 point{0.5 + i * kStep, 0.5 + j * kStep, 1 + k * kStep};
        const int expected = sign_of(i + j - k);
        EXPECT_EQ(orient3d_sign(a, b, c, point), expected) << i << ' ' << j << ' ' << k;
        EXPECT_EQ(orient3d_sign(b, a, c, point), -expected) << i << ' ' << j << ' ' << k;
        // Far from the origin, where the differences themselves round.
        const Vec3 far{1e6, -3e5, 2.5e5};
        EXPECT_EQ(orient3d_sign(a * 0x1p20 + far, b * 0x1p20 + far, c * 0x1p20 + far, point * 0x1p20 + far), expected);
      }
    }
  }
  EXPECT_EQ(orient3d_sign({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.2, -1}), 1);
  EXPECT_EQ(orient3d_sign({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0.3, 0.2, 1e-30}), -1);
  EXPECT_EQ(orient3d_sign({0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {5, 7, 9}), 0);
}

}  // namespace
}  // namespace qm
