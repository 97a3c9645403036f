/*
 * Checks the triangle scan and the line stepper against brute force on random shapes. A fixed seed
 * feeds both, so a failing round comes back on the next run with the same standard library. The
 * triangle test compares every pixel of the screen with the signs of three orientations, and the
 * line test finds the row of each step by itself.
 */
#include "render/raster/scan.h"

#include <random>

#include <gmock/gmock.h>

namespace qm {
namespace {

constexpr PixelRange kScreen{0, 40};

/// Points on and around the screen, on a grid of half pixels so that many sides run through pixel centres.
class Points {
 public:
  Vec2 next() { return {coordinate_(random_) / 2.0, coordinate_(random_) / 2.0}; }

 private:
  std::mt19937 random_{7};
  std::uniform_int_distribution<int> coordinate_{-20, 100};
};

TEST(TriangleScan, CoversExactlyTheCentresInOrOnTheTriangle) {
  Points points;
  for (int round = 0; round < 200; ++round) {
    const Vec2 a = points.next(), b = points.next(), c = points.next();
    const auto scan = TriangleScan::of(a, b, c);
    ASSERT_EQ(scan.has_value(), orientation(a, b, c) != 0);
    for (int y = 0; scan && y < kScreen.end; ++y) {
      const PixelRange columns = scan->rows(kScreen).contains(y) ? scan->columns(y, kScreen) : PixelRange{};
      for (int x = 0; x < kScreen.end; ++x) {
        const Vec2 p = pixel_centre(x, y);
        const auto [least, most] = std::minmax({orientation(a, b, p), orientation(b, c, p), orientation(c, a, p)});
        // Both signs are accepted because the corners come in either winding; a zero means the
        // centre lies on a side's line.
        ASSERT_EQ(columns.contains(x), least >= 0 || most <= 0) << round << ": " << x << ' ' << y;
      }
    }
  }
}

TEST(LineSteps, EachRowKnowsAllOfItsSteps) {
  Points points;
  for (int round = 0; round < 500; ++round) {
    // Dividing by three takes the ends off the half-pixel grid.
    const LineSteps line(points.next() / 3, points.next() / 3);
    for (int step = 0; step <= line.last(); ++step) {
      const int row = pixel_of(line.at(step).y);
      ASSERT_TRUE(line.rows().contains(row));
      ASSERT_TRUE(line.steps_in({row, row + 1}).contains(step));
    }
  }
}

}  // namespace
}  // namespace qm
