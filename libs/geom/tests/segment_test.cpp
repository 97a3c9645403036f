/*
 * Checks how segments, lines, rays, triangles and boxes meet or pass one another. Exact cases are
 * worked by hand on simple axes, while the closest distances of random shapes are compared with a
 * second way of finding them: sampling for segments, a long segment for rays. Misses, parallels
 * and inputs without a direction are expected to give an empty result.
 */
#include "geom/segment.h"

#include <algorithm>
#include <cmath>

#include <gmock/gmock.h>

#include "geom/ray.h"
#include "geom/tests/fixtures/random_shapes.h"
#include "geom/tests/vec_matchers.h"

namespace qm {
namespace {

using testing::FieldsAre;
using testing::Optional;
using testing::VariantWith;

/// How a segment meets the one from 0 to 2 on the x axis.
auto meet(const Vec3& a, const Vec3& b) { return intersect_segments({0, 0, 0}, {2, 0, 0}, a, b, 0.001); }

// The fixed segment is 2 long, so its own parameter is x / 2; `t2` is the parameter along the
// other one.
auto CrossesAt(double x, double t2) {
  return Optional(VariantWith<SegmentCrossing>(FieldsAre(IsAt(Vec3{x, 0, 0}), x / 2, t2)));
}

TEST(Segments, CrossTouchOrOverlap) {
  // The other segment passes 0.0005 above, within tolerance, and the reported point lies on the
  // first. It climbs from y = -1 to 3 and reaches 0 after 1/4 of its length.
  EXPECT_THAT(meet({1, -1, 0.0005}, {1, 3, 0.0005}), CrossesAt(1, 0.25));
  EXPECT_THAT(meet({2, 0, 0}, {3, 0, 0}), CrossesAt(2, 0));
  EXPECT_THAT(meet({3, 0, 0}, {2.0005, 0, 0}), CrossesAt(2, 1));
  EXPECT_THAT(meet({0.5, 0.0005, 0}, {0.5, 0.0005, 0}), CrossesAt(0.5, 0));
  // The overlap runs from x = 1 to 2 in the first segment's direction, though the other runs
  // backwards. The parameters 0.5 and 1 are the first segment's as well.
  EXPECT_THAT(meet({3, 0, 0}, {1, 0, 0}),
              Optional(VariantWith<SegmentOverlap>(FieldsAre(FieldsAre(kUnitX, 0.5), FieldsAre(2 * kUnitX, 1)))));
}

TEST(Segments, MissBeyondTheTolerance) {
  EXPECT_FALSE(meet({0, 0.01, 0}, {2, 0.01, 0}));
  EXPECT_FALSE(meet({2.002, 0, 0}, {3, 0, 0}));
  EXPECT_FALSE(meet({1, -1, 0.002}, {1, 1, 0.002}));
  EXPECT_FALSE(meet({1, -1, 0}, {1, NAN, 0}));
}

TEST(Segments, NoPairOfPointsIsCloserThanTheClosest) {
  RandomShapes random(1);
  for (int round = 0; round < 300; ++round) {
    const Vec3 p0 = random.point(5);
    const Vec3 p1 = round % 7 == 0 ? p0 : random.point(5);
    const Vec3 q0 = random.point(5);
    // The rounds mix in segments shrunk to a point and parallel ones of equal length; round 0 has
    // two points.
    const Vec3 q1 = round % 5 == 0 ? q0 : round % 3 == 0 ? q0 + (p1 - p0) : random.point(5);
    double sampled = kInfinity;
    for (int i = 0; i <= 100; ++i) sampled = std::min(sampled, point_segment_distance(lerp(p0, p1, i / 100.0), q0, q1));
    const double closest = segment_segment_closest(p0, p1, q0, q1).distance;
    EXPECT_LE(closest, sampled + 1e-9);
    // Sampling can miss the closest point by part of a step, but the distance changes no faster
    // than the sample moves, so 0.1 covers the gap.
    EXPECT_GE(closest, sampled - 0.1);
  }
}

TEST(Lines, PassClosestUnlessParallel) {
  // Parameters count in lengths of the direction: x = 6 is 3 steps of 2, and y falls from 5 to 0
  // in -5 steps.
  EXPECT_THAT(closest_line_parameters({}, {2, 0, 0}, {6, 5, 1}, kUnitY), Optional(FieldsAre(3, -5)));
  EXPECT_FALSE(closest_line_parameters({}, kUnitX, kUnitY, {-3, 0, 0}));
  EXPECT_FALSE(closest_line_parameters({}, {}, kUnitY, kUnitX));
  EXPECT_EQ(point_line_distance({9, 3, 4}, {}, {2, 0, 0}), 5);
  EXPECT_EQ(point_line_distance({0, 3, 4}, {}, {}), 5);
}

TEST(Ray, PassesASegmentAsALongSegmentWould) {
  RandomShapes random(2);
  for (int round = 0; round < 300; ++round) {
    const Ray ray{random.point(5), random.point(5)};
    const Vec3 a = random.point(5);
    const Vec3 b = round % 5 == 0 ? a : random.point(5);
    EXPECT_NEAR(ray_segment_closest(ray, a, b).value().distance,
                segment_segment_closest(ray.origin, ray.at(1000), a, b).distance, 1e-9);
  }
  EXPECT_FALSE(ray_segment_closest({{}, {}}, kUnitX, kUnitY));
}

TEST(Ray, HitsOnlyWhatLiesAhead) {
  const auto hit = [](const Ray& ray) { return ray_triangle_hit(ray, {0, 0, 0}, {4, 0, 0}, {0, 4, 0}); };
  // The ray falls from z = 6 by 2 a step, so t = 3; the point (1, 2) is 1/4 and 2/4 along the legs
  // of length 4.
  EXPECT_THAT(hit({{1, 2, 6}, {0, 0, -2}}), Optional(FieldsAre(3, 0.25, 0.5)));
  EXPECT_THAT(hit({{2, 2, 0}, kUnitZ}), Optional(FieldsAre(0, 0.5, 0.5)));
  EXPECT_FALSE(hit({{1, 2, 6}, kUnitZ}));
  EXPECT_FALSE(hit({{3, 3, -1}, kUnitZ}));
  // This ray runs across the triangle within its plane, which is no hit.
  EXPECT_FALSE(hit({{-1, 1, 0}, kUnitX}));

  EXPECT_EQ(ray_plane_hit({{1, 2, 6}, {1, 0, -2}}, {kUnitZ, -2}), (Vec3{3, 2, 2}));
  EXPECT_FALSE(ray_plane_hit({{1, 2, 6}, kUnitZ}, {}));
  EXPECT_FALSE(ray_plane_hit({{1, 2, 6}, kUnitX}, {}));
}

TEST(Ray, EntersBoxesAlongTheirSidesToo) {
  const Aabb flat{{1, 0, 0}, {2, 1, 0}};
  // The ray runs along the side y = 1 with a y direction of -0.0. Dividing by that gives 0 / -0.0,
  // a NaN, which must not spoil the entry at x = 1.
  EXPECT_EQ(RayBoxTest({{0, 1, 0}, {2, -0.0, 0}}).entry(flat), 0.5);
  EXPECT_EQ(RayBoxTest({{1.5, 0.5, 0}, kUnitZ}).entry(flat), 0);
  EXPECT_EQ(RayBoxTest({{0, 0.5, 0}, -kUnitX}).entry(flat), kInfinity);
  EXPECT_EQ(RayBoxTest({{0, 1.2, 0}, kUnitX}).entry(flat), kInfinity);
  // A margin of 0.25 moves the top side to y = 1.25 and the near side to x = 0.75.
  EXPECT_EQ(RayBoxTest({{0, 1.2, 0}, kUnitX}, 0.25).entry(flat), 0.75);
}

}  // namespace
}  // namespace qm
