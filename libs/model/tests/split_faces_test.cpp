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

TEST(SplitFaces, ACutShorterThanTheToleranceThatJoinsTwoOthersEndToEndKeepsTheChainWhole) {
  const FacePolygon square{.outer = rectangle_corners({0, 0}, {10, 10}, 0), .plane = {kUnitZ, 0}};
  // Across the square, with a step of 0.0008 between its two halves: the short cut is the only link between them.
  const Vec3 step_from{5, 5, 0};
  const Vec3 step_to{5, 5.0008, 0};
  const std::vector<std::vector<Segment>> cuts{
      {{{0, 5, 0}, step_from}, {step_from, step_to}, {step_to, {10, 5.0008, 0}}}};
  const std::vector<FacePolygon> pieces = split_faces_along_cuts({&square, 1}, cuts).value();
  ASSERT_EQ(pieces.size(), 2);
  for (const FacePolygon& piece : pieces) EXPECT_NEAR(piece.area(), 50, 0.01);
  // A short cut that hangs off the end of one is none: it would leave a sliver beside the boundary.
  const std::vector<std::vector<Segment>> hanging{{{{0, 5, 0}, {10, 5, 0}}, {{10, 5, 0}, {9.9995, 5.0006, 0}}}};
  EXPECT_EQ(split_faces_along_cuts({&square, 1}, hanging).value().size(), 2);
}

}  // namespace
}  // namespace qm
