/*
 * Tests the order and bounds of the size checks, and resizing on images small enough to follow by
 * hand.
 */
#include "image/image.h"

#include <gmock/gmock.h>

#include "image/resize.h"

namespace qm {
namespace {

using testing::FloatNear;
using testing::Pointwise;

TEST(ImageSize, SidesAreCheckedBeforeTheArea) {
  EXPECT_EQ(check_image_size(0, 10).error().message(), "invalid image size 0x10");
  // This size breaks both rules, and the message shows that the side rule comes first. The next
  // has allowed sides but 100,000,000 pixels, above the 67,108,864 that 8192 by 8192 just reaches.
  EXPECT_EQ(check_image_size(20000, 20000).error().message(), "invalid image size 20000x20000");
  EXPECT_EQ(blank_image(10000, 10000).error().message(), "image too large: 10000x10000");
  EXPECT_TRUE(check_image_size(8192, 8192));
}

TEST(ImageResize, ShrinkingAveragesTheCoveredArea) {
  const RgbaImage row{3, 1, {0, 90, 30, 255, 30, 0, 30, 255, 90, 0, 30, 0}};
  // New pixel 1 is one third old pixel 1 and two thirds old pixel 2: red is (30 + 2 * 90) / 3 =
  // 70, alpha 255 / 3 = 85.
  EXPECT_EQ(shrink_to_fit(row, 2), (RgbaImage{2, 1, {10, 60, 30, 255, 70, 0, 30, 85}}));
  EXPECT_EQ(shrink_to_fit(row, 3), row);

  const RgbaImage wide = shrink_to_fit(blank_image(300, 100).value(), 200);
  EXPECT_EQ(wide.width, 200);
  EXPECT_EQ(wide.height, 67);
}

TEST(ImageResize, EnlargingBlendsNeighboursAndHoldsTheEdges) {
  const FloatImage column{1, 2, {0, 8, 1, 4, 0, 1}};
  // The second new pixel is centred at 0.75, so the old ones weigh 0.75 and 0.25, and its green is
  // 0.75 * 8 = 6.
  EXPECT_THAT(resize_image(column, 1, 4).pixels, Pointwise(FloatNear(1e-6F), {0, 8, 1, 1, 6, 1, 3, 2, 1, 4, 0, 1}));
  EXPECT_EQ(resize_image(column, 1, 2), column);
  EXPECT_EQ(resize_image(RgbaImage{2, 1, {255, 0, 0, 9, 0, 0, 255, 9}}, 1, 1), (FloatImage{1, 1, {0.5F, 0, 0.5F}}));
}

}  // namespace
}  // namespace qm
