/*
 * Checks the union of wound loops by area, by exact corners in simple cases, and against the
 * outline booleans on random stars. Winding carries the meaning here: counter-clockwise loops add
 * area, clockwise ones take it away, and holes come back with negative area. Sums of signed areas
 * can therefore be compared directly with areas that respect holes.
 */
#include "geom/loop_union.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "geom/outline_boolean.h"
#include "geom/polygon.h"
#include "geom/tests/fixtures/random_shapes.h"
#include "geom/tests/vec_matchers.h"

namespace qm {
namespace {

using Rings = std::vector<Ring>;
using testing::ElementsAre;
using testing::IsEmpty;

Ring reversed(const Ring& ring) { return {ring.rbegin(), ring.rend()}; }

std::vector<double> areas_of_union(const Rings& loops) {
  std::vector<double> areas;
  for (const Ring& loop : union_loops(loops)) areas.push_back(polygon_area_2d(loop));
  return areas;
}

TEST(LoopUnion, KeepsWhatIsWoundCounterClockwise) {
  const Ring square = rectangle_ring({0, 0}, {4, 4});
  EXPECT_EQ(union_loops(Rings{square}), Rings{square});
  EXPECT_THAT(areas_of_union({reversed(square)}), IsEmpty());
  // 16 + 16 less the shared 4. Squares that share part of a side also merge, while those that
  // touch at a corner stay apart.
  EXPECT_THAT(areas_of_union({square, rectangle_ring({2, 2}, {6, 6})}), ElementsAre(28));
  EXPECT_THAT(areas_of_union({square, rectangle_ring({4, 1}, {6, 3})}), ElementsAre(20));
  EXPECT_THAT(areas_of_union({square, rectangle_ring({4, 4}, {6, 6})}), ElementsAre(16, 4));
  EXPECT_THAT(areas_of_union({square, reversed(rectangle_ring({1, 1}, {2, 2}))}), ElementsAre(16, -1));
  // A figure of eight crossing at (1, 1): its left half turns counter-clockwise and stays, its
  // right half turns clockwise and goes.
  EXPECT_EQ(union_loops(Rings{{{0, 0}, {2, 2}, {2, 0}, {0, 2}}}), (Rings{{{0, 0}, {1, 1}, {0, 2}}}));
}

TEST(LoopUnion, AgreesWithTheOutlineBooleans) {
  RandomShapes random(1);
  for (int round = 0; round < 30; ++round) {
    Rings loops;
    for (const Vec2 centre : random.plan_points(6, 100)) {
      const Ring star = random.star(centre, 12, 20, 100);
      // A clockwise star would be dropped by the one union but not by the other.
      loops.push_back(polygon_area_2d(star) > 0 ? star : reversed(star));
    }
    double difference = 0;
    for (const double area : areas_of_union(loops)) difference += area;
    for (const Shape& shape : outline_union(std::vector<std::vector<Shape>>{{loops}}))
      difference -= outline_area(shape);
    EXPECT_NEAR(difference, 0, 0.1) << round;
  }
}

TEST(LoopUnion, PassesOverUnusablePointsAndRefusesTooMany) {
  EXPECT_THAT(areas_of_union({{{0, 0}, {2, 0}, {2e9, 1}, {NAN, 1}, {0, 2}}, {{5, 5}, {6, 6}}}), ElementsAre(2));
  // 4 + (kMaxUnionPoints - 3) is one point over the limit, counted over all loops together.
  EXPECT_THAT(areas_of_union({rectangle_ring({0, 0}, {1, 1}), Ring(kMaxUnionPoints - 3)}), IsEmpty());
}

TEST(LoopUnion, WorksInAnyPlane) {
  // Seen against -y, the side the plane faces, this triangle turns counter-clockwise.
  const std::vector<Vec3> wall{{0, 5, 0}, {1, 5, 0}, {1, 5, 1}};
  EXPECT_THAT(union_loops_in_plane(std::vector<std::vector<Vec3>>{wall, wall}, {-kUnitY, 5}),
              ElementsAre(ElementsAre(IsAt(wall[0]), IsAt(wall[1]), IsAt(wall[2]))));
}

}  // namespace
}  // namespace qm
