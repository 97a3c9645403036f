/*
 * Checks how the loops of a face and open or closed chains of edges move sideways in their plane.
 * For a face a positive distance goes into the material, so the outer loop shrinks while holes
 * grow; for a chain it goes to the left of its direction. Most face tests reduce the result to
 * signed loop areas, where holes are negative and a refused offset gives an empty list. The last
 * tests cover how a chain and its normal are read from drawn edges.
 */
#include "model/edit/offset.h"

#include <algorithm>
#include <cmath>

#include <gtest/gtest.h>

#include "geom/polygon.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

// Holes run clockwise seen from +Z, against the outer loop, which gives them their negative area.
std::vector<Vec3> hole(Vec2 min, Vec2 max) {
  std::vector<Vec3> corners = rectangle_corners(min, max);
  std::ranges::reverse(corners);
  return corners;
}

/// The signed area of each offset loop, ascending; nothing when the offset is refused.
std::vector<double> loop_areas(const FacePoints& face, double distance, OffsetOverlap overlap = OffsetOverlap::Trim) {
  std::vector<double> areas;
  for (const auto& line : offset_face_loops(face, kUnitZ, distance, overlap).value_or(std::vector<OffsetPolyline>())) {
    // The area vector is twice the area long, hence the half. Rounding to six places lets the
    // tests compare with whole numbers exactly.
    areas.push_back(std::round(polygon_area_vector(line.points).z / 2 * 1e6) / 1e6);
  }
  std::ranges::sort(areas);
  return areas;
}

std::optional<PlanarChain> chain_of(const std::vector<std::vector<Vec3>>& lines) {
  Entities entities;
  for (const auto& line : lines) draw_polyline(entities, line).value();
  // The edges are handed over as bare ids, so edge_chain must find their order from how they
  // connect.
  const std::vector<EdgeId> edges = entities.edges.ids();
  return edge_chain(entities, {edges.begin(), edges.end()});
}

TEST(Offset, LoopsOfAFaceMoveInOrOutUntilTheyMeet) {
  // At distance 2 the hole spans (1, 6) to (9, 14) and the outer loop starts at x = 2. They
  // overlap by 7 * 8, which Trim takes from 16 * 16, leaving one loop of 200.
  const FacePoints frame{rectangle_corners({0, 0}, {20, 20}), {hole({3, 8}, {7, 12})}};
  EXPECT_EQ(loop_areas(frame, 1), (std::vector<double>{-6 * 6, 18 * 18}));
  EXPECT_EQ(loop_areas(frame, -1), (std::vector<double>{-2 * 2, 22 * 22}));
  // The grown hole bites into the outer loop; a shrunken one closes.
  EXPECT_EQ(loop_areas(frame, 2), (std::vector<double>{16 * 16 - 7 * 8}));
  EXPECT_EQ(loop_areas(frame, 2, OffsetOverlap::Allow), (std::vector<double>{-8 * 8, 16 * 16}));
  EXPECT_EQ(loop_areas(frame, -3), (std::vector<double>{26 * 26}));
}

TEST(Offset, ANarrowWaistPartsTheFaceInTwo) {
  const FacePoints dumbbell{{{0, 0, 0},
                             {10, 0, 0},
                             {10, 4, 0},
                             {20, 4, 0},
                             {20, 0, 0},
                             {30, 0, 0},
                             {30, 10, 0},
                             {20, 10, 0},
                             {20, 6, 0},
                             {10, 6, 0},
                             {10, 10, 0},
                             {0, 10, 0}},
                            {}};
  // The waist is 2 wide and closes from both sides at a distance of 1, while each 10 by 10 end
  // shrinks to 6 by 6.
  EXPECT_EQ(loop_areas(dumbbell, 2), (std::vector<double>{36, 36}));
}

TEST(Offset, RefusesWhatLeavesNothing) {
  const FacePoints square{rectangle_corners({0, 0}, {10, 10}), {}};
  // Half the side is 5, so at 6 the opposite sides have passed each other.
  EXPECT_EQ(offset_face_loops(square, kUnitZ, 6, OffsetOverlap::Trim).error(), "the offset is too large for this face");
  // A distance this small counts as zero, even where overlaps are allowed.
  EXPECT_EQ(offset_face_loops(square, kUnitZ, 0.0005, OffsetOverlap::Allow).error(),
            "the offset distance must be larger than zero");
}

TEST(Offset, ACornerTooSharpToMitreIsBevelled) {
  // Half the angle at the tip is about 0.015, so a mitre at distance 1 would reach about 1 / 0.015
  // = 67 beyond it. The chain is refused, while the face loop gets a flat end with one more point,
  // 3 + 1 = 4.
  const FacePoints spike{{{0, 0, 0}, {1000, -15, 0}, {1000, 15, 0}}, {}};
  EXPECT_FALSE(offset_chain({spike.outer, kUnitZ, true}, -1));
  EXPECT_EQ(offset_face_loops(spike, kUnitZ, -1, OffsetOverlap::Allow).value().at(0).points.size(), 4);
}

TEST(Offset, AChainMovesLeftWithMitredCornersAndNeverCrossesItself) {
  const PlanarChain bend{{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, kUnitZ};
  EXPECT_EQ(offset_chain(bend, 2), (OffsetPolyline{{{0, 2, 0}, {8, 2, 0}, {8, 10, 0}}}));
  // The second line would move to x = -1, behind the start of the first, which would have to run
  // backwards.
  EXPECT_FALSE(offset_chain(bend, 11));

  // The hook ends 1 above its first line. At 0.5 that line rises to y = 0.5 and stays clear; at 2
  // it rises to y = 2 and crosses the last one, now at x = 7 and still reaching down to y = 1.
  const PlanarChain hook{{{0, 0, 0}, {20, 0, 0}, {20, 20, 0}, {5, 20, 0}, {5, 1, 0}}, kUnitZ};
  EXPECT_TRUE(offset_chain(hook, 0.5));
  EXPECT_FALSE(offset_chain(hook, 2));
}

TEST(Offset, TheCursorGivesTheDistanceThatReachesIt) {
  const FacePoints frame{rectangle_corners({0, 0}, {20, 20}), {hole({8, 8}, {12, 12})}};
  // The nearest side decides the distance, and the height of 50 above the plane has no effect.
  EXPECT_EQ(face_cursor_offset(frame, kUnitZ, {3, 10, 50}), 3);
  EXPECT_EQ(face_cursor_offset(frame, kUnitZ, {-4, 10, 0}), -4);
  // A cursor inside the hole is outside the material, so the sign is negative, as it is beyond the
  // outer loop.
  EXPECT_EQ(face_cursor_offset(frame, kUnitZ, {9, 10, 0}), -1);
  EXPECT_EQ(chain_cursor_offset(frame.outer, kUnitZ, {10, 2, 0}), 2);
  EXPECT_EQ(chain_cursor_offset(frame.outer, kUnitZ, {25, 10, 0}), -5);
}

TEST(PlanarChain, HasOneNormalWhicheverWayItRuns) {
  EXPECT_EQ(chain_of({{{0, 0, 0}, {5, 0, 0}}}).value().normal, kUnitZ);
  // A straight line fits many planes; the upright one gets kUnitY.
  EXPECT_EQ(chain_of({{{0, 0, 0}, {0, 0, 5}}}).value().normal, kUnitY);
  const PlanarChain clockwise = chain_of({{{0, 0, 0}, {0, 5, 0}, {5, 5, 0}, {5, 0, 0}, {0, 0, 0}}}).value();
  EXPECT_EQ(clockwise.normal, kUnitZ);
  EXPECT_TRUE(clockwise.closed);
  // The drawn line returns to its start, but a closed chain does not repeat that point.
  EXPECT_EQ(clockwise.points.size(), 4);
}

TEST(PlanarChain, NeitherBranchesNorBreaksNorBends) {
  // The second line starts in the middle of the first, so three edges meet at (5, 0).
  EXPECT_FALSE(chain_of({{{0, 0, 0}, {10, 0, 0}}, {{5, 0, 0}, {5, 5, 0}}}));
  EXPECT_FALSE(chain_of({{{0, 0, 0}, {10, 0, 0}}, {{0, 5, 0}, {10, 5, 0}}}));
  // The last point is 1 above the plane of the other three.
  EXPECT_FALSE(chain_of({{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 1}}}));
}

}  // namespace
}  // namespace qm
