/*
 * Checks the plane geometry on rings of points: distance, resampling, growing, shrinking, clipping
 * and nearness, plus the test for transforms that keep the terrain level. Most cases use one 10 by
 * 10 square, whose results can be worked out by hand. Rings returned by the offset and inset
 * functions may start at any corner, so they are turned to a common start before they are
 * compared.
 */
#include "model/terrain/plan_rings.h"

#include <cmath>

#include <gmock/gmock.h>

namespace qm {
namespace {

using testing::DoubleNear;
using testing::ElementsAre;
using testing::Pair;

const PlanRing kSquare{{0, 0}, {10, 0}, {10, 10}, {0, 10}};

PlanRing reversed(PlanRing ring) {
  std::ranges::reverse(ring);
  return ring;
}

/// The ring's points, starting at its lowest-leftmost one, so that rings can be compared.
PlanRing from_lowest(PlanRing ring) {
  // Orders by y first and then x. Rotating keeps the order around the ring, so a ring with the
  // wrong winding still differs; an empty ring passes through unchanged.
  std::ranges::rotate(
      ring, std::ranges::min_element(ring, [](Vec2 a, Vec2 b) { return std::pair(a.y, a.x) < std::pair(b.y, b.x); }));
  return ring;
}

// Only the ring under test is rotated, so the expected ring must be written from its
// lowest-leftmost point.
void expect_ring(const PlanRing& ring, const PlanRing& expected) {
  const PlanRing got = from_lowest(ring);
  ASSERT_EQ(got.size(), expected.size());
  for (std::size_t i = 0; i < got.size(); ++i) {
    EXPECT_NEAR(got[i].x, expected[i].x, 1e-6);
    EXPECT_NEAR(got[i].y, expected[i].y, 1e-6);
  }
}

TEST(PlanRings, DistanceToAPolygonIsZeroInsideAndToTheNearestSideOutside) {
  const struct {
    Vec2 at;
    double distance;
  } cases[] = {{{5, 5}, 0}, {{13, 5}, 3}, {{5, -5}, 5}, {{-5, 5}, 5}, {{13, 14}, 5}};
  // The last point lies 3 past the right side and 4 above the top, so its nearest point is the
  // corner, at distance 5.
  for (const auto& [at, distance] : cases) EXPECT_DOUBLE_EQ(plan_distance_to_polygon(kSquare, at), distance);
  EXPECT_EQ(plan_distance_to_polygon({}, {0, 0}), kInfinity);
  EXPECT_DOUBLE_EQ(plan_distance_to_polygon(PlanRing{{3, 0}}, {0, 4}), 5);
}

TEST(PlanRings, ResamplingCutsEachSideAndStopsAtTheLimit) {
  // A side of 10 cut at steps of 4 needs three pieces, and four sides give 12 points. A step as
  // small as 0.0005 returns the ring uncut, and a limit of 0 still leaves one point.
  EXPECT_EQ(resample_ring(kSquare, 4, 100).size(), 12);
  EXPECT_EQ(resample_ring(kSquare, 4, 5).size(), 5);
  EXPECT_EQ(resample_ring(kSquare, 0.0005, 100), kSquare);
  EXPECT_EQ(resample_ring(kSquare, 4, 0).size(), 1);
  EXPECT_TRUE(resample_ring({}, 4, 10).empty());
}

TEST(PlanRings, OffsettingGrowsEitherWindingOutwardAndCapsSpikes) {
  const PlanRing grown{{-1, -1}, {11, -1}, {11, 11}, {-1, 11}};
  expect_ring(offset_outline(kSquare, 1), grown);
  // The clockwise square must come back in the same counter-clockwise order as the other one.
  expect_ring(offset_outline(reversed(kSquare), 1), grown);
  for (const double distance : {0.0, -1.0, double{NAN}}) EXPECT_EQ(offset_outline(kSquare, distance), kSquare);
  // The tip is so sharp that its full mitre would reach about 200 beyond x = 100; the cap holds it
  // to four times the distance.
  const PlanRing spike{{0, 0}, {100, 0.5}, {0, 1}};
  for (const Vec2 p : offset_outline(spike, 1)) EXPECT_LE(p.x, 100 + 4 + 1e-9);
}

TEST(PlanRings, InsettingShrinksUntilTheOutlineIsTooNarrow) {
  const std::vector<PlanRing> one = inset_outline(kSquare, 1);
  ASSERT_EQ(one.size(), 1);
  expect_ring(one[0], {{1, 1}, {9, 1}, {9, 9}, {1, 9}});
  // Insetting by 5 from both sides uses up the whole width of 10. The clockwise square gives
  // nothing either, unlike in offset_outline, which takes both windings.
  EXPECT_TRUE(inset_outline(kSquare, 5).empty());
  EXPECT_TRUE(inset_outline(reversed(kSquare), 1).empty());
  // Past the middle both ways the corners cross over into a smaller, turned-over ring, which is no inset.
  const PlanRing rectangle{{0, 0}, {10, 0}, {10, 6}, {0, 6}};
  EXPECT_TRUE(inset_outline(rectangle, 5.5).empty());
  // Takes 5 from each dimension and leaves a ring of 5 by 1.
  EXPECT_EQ(inset_outline(rectangle, 2.5).size(), 1);
  // A waist splits the inset in two.
  const PlanRing dumbbell{{0, 0},   {10, 0},  {10, 4}, {12, 4}, {12, 0},  {22, 0},
                          {22, 10}, {12, 10}, {12, 6}, {10, 6}, {10, 10}, {0, 10}};
  // The waist is 2 high and loses 3, so it vanishes, while each 10 by 10 lobe keeps 7 by 7.
  EXPECT_EQ(inset_outline(dumbbell, 1.5).size(), 2);
}

TEST(PlanRings, ClippingKeepsWhatLiesOverThePolygonAndAlongItsRim) {
  const std::vector<PlanRing> hole{{{4, 4}, {6, 4}, {6, 6}, {4, 6}}};
  // The results are fractions of the segment, which is 20 long and starts at x = -5. It enters the
  // square at 5/20, meets the hole at 9/20, leaves it at 11/20 and leaves the square at 15/20.
  EXPECT_THAT(clip_segment_to_polygon(kSquare, hole, {-5, 5}, {15, 5}),
              ElementsAre(Pair(DoubleNear(0.25, 1e-12), DoubleNear(0.45, 1e-12)),
                          Pair(DoubleNear(0.55, 1e-12), DoubleNear(0.75, 1e-12))));
  EXPECT_THAT(clip_segment_to_polygon(kSquare, hole, {2, 0}, {8, 0}), ElementsAre(Pair(0, 1)));
  // Lies inside the square but is only 0.0005 long, which is too short to keep.
  EXPECT_TRUE(clip_segment_to_polygon(kSquare, hole, {2, 2}, {2.0005, 2}).empty());
  EXPECT_TRUE(clip_segment_to_polygon(kSquare, hole, {20, 2}, {30, 2}).empty());
}

TEST(PlanRings, NearnessToRingsAndBadStrokePoints) {
  const std::vector<PlanRing> hole{{{4, 4}, {6, 4}, {6, 6}, {4, 6}}};
  EXPECT_TRUE(point_near_rings({-0.001, 5}, kSquare, {}));  // at the closing side
  EXPECT_FALSE(point_near_rings({-0.0011, 5}, kSquare, {}));
  EXPECT_TRUE(point_near_rings({5, 6.0005}, {}, hole));
  // The point is in the middle of the hole, 1 from its nearest side: only nearness to a side
  // counts, not being inside.
  EXPECT_FALSE(point_near_rings({5, 5}, kSquare, hole));
  const std::vector<Vec2> fine{{1, 2}, {1e9, -1e9}};
  EXPECT_FALSE(plan_points_not_finite(fine) || plan_points_out_of_range(fine));
  EXPECT_TRUE(plan_points_not_finite(fine, std::vector<Vec2>{{NAN, 0}}));
  EXPECT_TRUE(plan_points_out_of_range(std::vector<Vec2>{{0, -1.5e9}}));
}

TEST(PlanRings, OnlyUprightTransformsKeepTheTerrainHorizontal) {
  // Turning about the upright axis, moving and stretching unevenly are accepted. A tilt of one
  // degree, a flip of z and a z scale of 0 are not.
  const struct {
    Mat4 transform;
    bool keeps;
  } cases[] = {
      {Mat4{}, true},
      {mat4_scale({2, 3, 0.5}), true},
      {mat4_rotation(kUnitZ, to_radians(30)).value() * mat4_translation({5, 6, 7}), true},
      {mat4_rotation(kUnitX, to_radians(1)).value(), false},
      {mat4_scale({1, 1, -1}), false},
      {mat4_scale({1, 1, 0}), false},
  };
  for (const auto& [transform, keeps] : cases) EXPECT_EQ(transform_keeps_horizontal(transform), keeps);
}

}  // namespace
}  // namespace qm
