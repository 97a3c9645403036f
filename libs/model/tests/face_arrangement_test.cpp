#include "model/solids/face_arrangement.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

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
  // Past the side, the side would have to bend out to the end; short of it, the cut would hang loose; inside it but
  // above the face, the piece through the end would be bent; and a cut that runs along the side would take a strip
  // of the face away.
  const std::vector<std::vector<Segment>> cases{{{{5, -0.0004, 0}, {5, 10, 0}}},
                                                {{{5, 0.0015, 0.0005}, {5, 10, 0}}},
                                                {{{5, 0.0006, 0.0005}, {5, 10, 0}}},
                                                {{{2, 0.0006, 0}, {8, 0.0007, 0}}}};
  for (const std::vector<Segment>& cuts : cases) {
    EXPECT_FALSE(arrange_face(kSquare, cuts)) << cuts.front().a.x << " " << cuts.front().a.y;
  }
}

TEST(FaceArrangement, ACutThatEndsAHairInsideASideBendsTheSideThere) {
  const Vec3 end{5, 0.0006, 0};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, std::vector<Segment>{{end, {5, 10, 0}}}).value();
  ASSERT_EQ(pieces.size(), 2);
  for (const FacePolygon& piece : pieces) {
    EXPECT_NEAR(piece.area(), 50 - 5 * end.y / 2, 1e-9);
    EXPECT_EQ(std::ranges::count(piece.outer, end), 1);
  }
}

TEST(FaceArrangement, ASideBentInsideByOneCutStillRunsThroughAPointOnItFurtherAlong) {
  // The cut starts a hair inside the side y = 0 and leaves it; a short cut brings it back to a point on the side, which
  // rounding leaves a billionth of an inch beyond. The side runs through both, and the sliver between is a piece.
  const Vec3 inside{2, 0.0005, 0};
  const Vec3 off{8, 0.0012, 0};
  const Vec3 on{8, -1e-9, 0};
  const std::vector<Segment> cuts{{inside, off}, {off, on}};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, cuts).value();
  ASSERT_EQ(pieces.size(), 2);
  const auto sliver = std::ranges::find_if(pieces, [](const FacePolygon& piece) { return piece.outer.size() == 3; });
  ASSERT_NE(sliver, pieces.end());
  EXPECT_NEAR(sliver->area(), length(cross(off - inside, on - inside)) / 2, 1e-12);
  EXPECT_NEAR(total_area(pieces), 100 - length(cross(on, inside)) / 2, 1e-8);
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

/// The pieces as a set: each loop from its least corner, the pieces in order, so that only what they are counts.
std::vector<std::vector<std::array<double, 3>>> as_set(const std::vector<FacePolygon>& pieces) {
  std::vector<std::vector<std::array<double, 3>>> loops;
  for (const FacePolygon& piece : pieces) {
    for_each_loop(piece, [&](const std::vector<Vec3>& loop) {
      std::vector<std::array<double, 3>> corners;
      for (const Vec3& corner : loop) corners.push_back({corner.x, corner.y, corner.z});
      std::ranges::rotate(corners, std::ranges::min_element(corners));
      loops.push_back(std::move(corners));
    });
  }
  std::ranges::sort(loops);
  return loops;
}

TEST(FaceArrangement, ThePiecesAreTheSameInWhateverOrderAndDirectionTheCutsCome) {
  // Two cuts cross at heights of their own above the face, and two meet at ends half a millionth of an inch apart.
  const std::vector<Segment> given{{{5, 0, 0}, {5, 10, 0.0004}},
                                   {{0, 5, 0.0003}, {10, 5, 0}},
                                   {{0, 2, 0}, {3, 2, 0}},
                                   {{3, 2.0000005, 0}, {3, 0, 0}}};
  const std::optional<std::vector<FacePolygon>> first = arrange_face(kSquare, given);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->size(), 5);
  EXPECT_NEAR(total_area(*first), 100, 1e-6);
  // The crossing lies on the cut nearer the face there.
  EXPECT_TRUE(std::ranges::any_of(*first, [](const FacePolygon& piece) {
    return std::ranges::any_of(piece.outer, [](const Vec3& corner) {
      return corner.x == 5 && std::abs(corner.y - 5) < 1e-12 && std::abs(corner.z - 0.00015) < 1e-12;
    });
  }));
  std::vector<std::size_t> order{0, 1, 2, 3};
  do {
    for (const bool turned : {false, true}) {
      std::vector<Segment> cuts;
      for (const std::size_t i : order) cuts.push_back(turned ? Segment{given[i].b, given[i].a} : given[i]);
      const std::optional<std::vector<FacePolygon>> pieces = arrange_face(kSquare, cuts);
      ASSERT_TRUE(pieces);
      EXPECT_EQ(as_set(*pieces), as_set(*first)) << order[0] << order[1] << order[2] << order[3] << turned;
    }
  } while (std::ranges::next_permutation(order).found);
}

TEST(FaceArrangement, TwoCutsEndingOnASideAHairBeyondTheToleranceApartStayApart) {
  // The second cut's end lies 0.00103 along the side from the first's, and within the tolerance of the first cut,
  // which leaves the side at 67 degrees. It is a corner of the side and the second cut, not a point of the first: the
  // piece between the two cuts keeps the stretch of the side between their ends.
  const double slant = 67 * kPi / 180;
  const Vec3 first_end{5, 0, 0};
  const Vec3 second_end{5.00103, 0, 0};
  const Vec3 top{5 + 10 / std::tan(slant), 10, 0};
  const std::vector<Segment> cuts{{first_end, top}, {second_end, {10, 5, 0}}};
  const std::vector<FacePolygon> pieces = arrange_face(kSquare, cuts).value();
  ASSERT_EQ(pieces.size(), 3);
  const auto holds = [](const FacePolygon& piece, const Vec3& corner) {
    return std::ranges::count(piece.outer, corner) == 1;
  };
  const auto left = std::ranges::find_if(pieces, [&](const FacePolygon& piece) { return holds(piece, {0, 0, 0}); });
  ASSERT_NE(left, pieces.end());
  EXPECT_NEAR(left->area(), (5 + top.x) / 2 * 10, 1e-9);
  EXPECT_FALSE(holds(*left, second_end));
  const auto between = std::ranges::find_if(pieces, [&](const FacePolygon& piece) {
    return holds(piece, top) && !holds(piece, {0, 0, 0});
  });
  ASSERT_NE(between, pieces.end());
  EXPECT_TRUE(holds(*between, first_end));
  EXPECT_TRUE(holds(*between, second_end));
  EXPECT_NEAR(total_area(pieces), 100, 1e-9);
}

}  // namespace
}  // namespace qm
