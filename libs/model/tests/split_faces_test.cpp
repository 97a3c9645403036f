#include "model/solids/split_faces.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

TEST(SplitFaces, ACutThatEndsAHairOffTheFacePartsItAndKeepsItsEnds) {
  const FacePolygon square{.outer = rectangle_corners({0, 0}, {10, 10}, 0), .plane = {kUnitZ, 0}};
  // The cut runs across the square, but its far end stands above the side that it ends on.
  const Vec3 end{5, 10, 0.0012};
  const std::vector<std::vector<Segment>> cuts{{{{5, 0, 0}, end}}};
  const std::vector<FacePolygon> pieces = split_faces_along_cuts({&square, 1}, cuts).value();
  ASSERT_EQ(pieces.size(), 2);
  for (const FacePolygon& piece : pieces) {
    EXPECT_NEAR(piece.area(), 50, 1e-3);
    EXPECT_EQ(std::ranges::count(piece.outer, end), 1);
  }
}

}  // namespace
}  // namespace qm
