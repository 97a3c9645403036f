#include "model/solids/face_arrangement.h"

#include <algorithm>

#include <gtest/gtest.h>

#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

const FacePolygon kSquare{.outer = rectangle_corners({0, 0}, {10, 10}, 0), .plane = {kUnitZ, 0}};

double total_area(const std::vector<FacePolygon>& pieces) {
  double area = 0;
  for (const FacePolygon& piece : pieces) area += piece.area();
  return area;
}

TEST(FaceArrangement, CutsAcrossPartTheFaceAndEveryCornerIsOneOfTheGivenPoints) {
  // Two cuts that cross in the middle, their ends on the sides, one of them a hair above the face.
  const std::vector<Segment> cuts{{{5, 0, 0.0004}, {5, 10, 0.0003}}, {{0, 5, 0}, {10, 5, 0}}};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, cuts).value();
  ASSERT_EQ(pieces.size(), 4);
  EXPECT_NEAR(total_area(pieces), 100, 1e-2);
  for (const FacePolygon& piece : pieces) {
    EXPECT_NEAR(piece.area(), 25, 1e-2);
    EXPECT_EQ(piece.plane, kSquare.plane);
    for (const Vec3& corner : piece.outer) {
      const bool given =
          std::ranges::count(kSquare.outer, corner) > 0 || corner == Vec3{5, 5, 0} ||
          std::ranges::any_of(cuts, [&](const Segment& cut) { return cut.a == corner || cut.b == corner; });
      EXPECT_TRUE(given) << corner.x << " " << corner.y;
    }
  }
}

TEST(FaceArrangement, ALoopOfCutsInsideTheFaceBecomesAPieceAndAHoleInTheRest) {
  const std::vector<Vec3> corners{{4, 4, 0}, {6, 4, 0}, {5, 6, 0}};
  const std::vector<Segment> cuts{{corners[0], corners[1]}, {corners[1], corners[2]}, {corners[2], corners[0]}};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, cuts).value();
  ASSERT_EQ(pieces.size(), 2);
  EXPECT_NEAR(total_area(pieces), 100, 1e-9);
  const auto holed = std::ranges::find_if(pieces, [](const FacePolygon& piece) { return piece.inner.size() == 1; });
  ASSERT_NE(holed, pieces.end());
  EXPECT_NEAR(holed->area(), 98, 1e-9);
}

TEST(FaceArrangement, ACutThatEndsAHairOffASideIsLeftToTheDrawing) {
  // Past the side, the side would have to bend out to the end; short of it, the cut would hang loose.
  for (const Segment& cut : {Segment{{5, -0.0004, 0}, {5, 10, 0}}, Segment{{5, 0.0015, 0.0005}, {5, 10, 0}}}) {
    EXPECT_FALSE(arrange_face(kSquare, std::vector{cut})) << cut.a.y;
  }
}

TEST(FaceArrangement, TwoCutsSideBySideWithinTheToleranceLinkedAtTheirEndsPartOffTheStripBetweenThem) {
  // As where an edge of another solid comes through the face a hair from its side: the two faces along the edge cut
  // the face less than the tolerance apart, and short cuts link them at the top and along the side at the bottom. At
  // the bottom each cut's end lies within the tolerance of the other cut, just short of its end.
  const Vec3 bottom_left{5, 0, 0};
  const Vec3 bottom_right{5.0009, 0, 0};
  const Vec3 top_left{5.0001, 8, 0};
  const Vec3 top_right{5.0008, 8, 0};
  const std::vector<Segment> cuts{
      {bottom_left, top_left}, {top_right, bottom_right}, {top_left, top_right}, {bottom_right, bottom_left}};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, cuts).value();
  ASSERT_EQ(pieces.size(), 2);
  const double strip = 8 * (0.0007 + 0.0009) / 2;
  const auto [least, most] = std::ranges::minmax(pieces, {}, &FacePolygon::area);
  EXPECT_NEAR(least.area(), strip, 1e-9);
  EXPECT_NEAR(most.area(), 100 - strip, 1e-9);
}

TEST(FaceArrangement, ACutThatHangsLooseLeavesTheFaceWhole) {
  const std::vector<Segment> cuts{{{5, 0, 0}, {5, 6, 0}}};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, cuts).value();
  ASSERT_EQ(pieces.size(), 1);
  EXPECT_NEAR(pieces.front().area(), 100, 1e-9);
}

TEST(FaceArrangement, TheHoleOfTheFaceIsNoPiece) {
  FacePolygon framed = kSquare;
  framed.inner.push_back({{3, 3, 0}, {3, 7, 0}, {7, 7, 0}, {7, 3, 0}});
  const std::vector<Segment> cuts{{{5, 0, 0}, {5, 3, 0}}, {{5, 7, 0}, {5, 10, 0}}};
  const std::vector<FacePolygon> pieces = arrange_face(framed, cuts).value();
  ASSERT_EQ(pieces.size(), 2);
  for (const FacePolygon& piece : pieces) EXPECT_NEAR(piece.area(), 42, 1e-9);
}

}  // namespace
}  // namespace qm
