/*
 * Checks the plane, area, point location and planarity of polygons in space, then the area and
 * containment of rings in plan. The fixture's tests share one pierced square that is written in
 * plan coordinates and lifted by a basis. Expected values thus stay small and readable while the
 * functions see large, sloping coordinates.
 */
#include "geom/polygon.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "geom/tests/fixtures/random_shapes.h"
#include "geom/tests/vec_matchers.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

/// A 10 by 10 square with a 2 by 2 hole in its middle, on a slope far from the origin.
struct SlopingFrame : testing::Test {
  // The given normal has length 7, while the heights used below are true distances along the
  // plane's unit normal.
  const Plane plane = plane_from_point_normal({1000, -2000, 500}, {2, -3, 6}).value();
  const PlaneBasis basis{plane};
  const Points outer = basis.to_3d(rectangle_ring({0, 0}, {10, 10}));
  const std::vector<Points> holes{basis.to_3d(rectangle_ring({4, 4}, {6, 6}))};
};

TEST_F(SlopingFrame, PlaneFollowsTheWinding) {
  EXPECT_TRUE(planes_coincide(polygon_normal(outer).value(), plane, 1e-9));
  EXPECT_TRUE(planes_coincide(polygon_normal(Points(outer.rbegin(), outer.rend())).value(), plane.flipped(), 1e-9));
  // Facing counts as well as position, so not even an infinite tolerance makes opposite planes
  // coincide.
  EXPECT_FALSE(planes_coincide(plane, plane.flipped(), kInfinity));
  // The corner is lifted 7 off the plane first; flattening has to drop that height and still give
  // (10, 10).
  EXPECT_THAT(PlaneBasis(plane).to_2d(outer[2] + 7 * plane.normal), IsAt(Vec2{10, 10}));
}

TEST_F(SlopingFrame, AreaLeavesOutHolesAndIsNeverNegative) {
  EXPECT_NEAR(polygon_area(outer, holes), 96, 1e-9);
  // With the roles swapped the sum is 4 - 100, which is held at 0.
  EXPECT_EQ(polygon_area(holes.front(), std::vector<Points>{outer}), 0);
}

TEST_F(SlopingFrame, PointsAreLocatedWithinTheTolerance) {
  using enum PointInPolygon;
  // The hole's rim is a boundary too: x = 4.0005 is 0.0005 into the hole and within 0.001 of its
  // side. The hole's middle is outside, as is a point 0.01 off the plane.
  const struct {
    Vec2 at;
    double above;
    PointInPolygon expected;
  } cases[]{{{2, 2}, 0, Inside},           {{2, 4}, 0.0009, Inside},  {{2, 2}, 0.01, Outside},
            {{10.0005, 5}, 0, OnBoundary}, {{10.002, 5}, 0, Outside}, {{0, 0}, 0, OnBoundary},
            {{4.0005, 5}, 0, OnBoundary},  {{5, 5}, 0, Outside},      {{NAN, 2}, 0, Outside}};
  for (const auto& [at, above, expected] : cases) {
    EXPECT_EQ(point_in_polygon(basis.to_3d(at) + above * plane.normal, plane, outer, holes, 0.001), expected)
        << at.x << ' ' << at.y;
  }
}

TEST_F(SlopingFrame, InteriorPointAvoidsTheHole) {
  const Vec3 point = interior_point(outer, holes, plane.normal).value();
  // The square's centre lies in the hole and will not do. With a tolerance of 0.1, a point nearer
  // than that to a side would be OnBoundary.
  EXPECT_EQ(point_in_polygon(point, plane, outer, holes, 0.1), PointInPolygon::Inside);
  EXPECT_FALSE(interior_point(std::span(outer).first(2), {}, plane.normal));
}

TEST(Polygon, NoPlaneWithoutAFiniteArea) {
  for (const Points& points : {Points{}, Points{{0, 0, 0}, {1, 1, 1}, {2, 2, 2}},
                               Points{{0, 0, 0}, {1, 0, 0}, {0, 8e-7, 0}}, Points{{0, 0, 0}, {1, 0, 0}, {0, NAN, 0}}}) {
    EXPECT_FALSE(polygon_normal(points));
  }
}

TEST(Polygon, PlanarityIsJudgedEvenWhenAreasCancel) {
  EXPECT_TRUE(polygon_is_planar(Points{{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, 0.001));
  EXPECT_FALSE(polygon_is_planar(Points{{0, 0, 0}, {1, 0, 0}, {1, 1, 0.01}, {0, 1, 0}}, 0.001));
  // The two halves of this bow tie have opposite areas that sum to 0, yet its points are flat. The
  // next case also has no net area, but its points span all three axes.
  EXPECT_TRUE(polygon_is_planar(Points{{0, 0, 0}, {2, 2, 0}, {2, 0, 0}, {0, 2, 0}}, 0.001));
  EXPECT_FALSE(polygon_is_planar(Points{{}, kUnitX, {}, kUnitY, {}, kUnitZ}, 0.001));
  EXPECT_FALSE(polygon_is_planar(Points{{NAN, 0, 0}}, 0.001));
}

TEST(Polygon, APlanRingKeepsItsExactAreaFarFromTheOrigin) {
  // Summed from the origin, the products near 1e8 would lose every bit of a unit square's area.
  for (const Vec2 corner : {Vec2{0, 0}, Vec2{1e8, -3e8}}) {
    const std::vector<Vec2> square = rectangle_ring(corner, corner + Vec2{1, 1});
    EXPECT_EQ(polygon_area_2d(square), 1) << corner.x;
    EXPECT_EQ(polygon_area_2d(std::vector<Vec2>(square.rbegin(), square.rend())), -1) << corner.x;
  }
  EXPECT_EQ(polygon_area_2d(std::vector<Vec2>{{1, 2}, {5, 7}}), 0);
}

TEST(Polygon, ASharedEdgeBelongsToOneRing) {
  const Vec2 on_edge{1, 0.5};
  // Which ring gets the point is left open; it must not be both or neither.
  EXPECT_NE(ring_contains(rectangle_ring({0, 0}, {1, 1}), on_edge),
            ring_contains(rectangle_ring({1, 0}, {2, 1}), on_edge));
}

}  // namespace
}  // namespace qm
