/*
 * Checks which values make an arc, how they are normalised, and how an arc becomes points and
 * follows transforms.
 */
#include "model/core/arc_data.h"

#include <gtest/gtest.h>

namespace qm {
namespace {

TEST(ArcData, IsMadeOnlyOfValuesThatDescribeAnArc) {
  EXPECT_FALSE(arc_data_new({}, kUnitZ, kUnitX, 0.001, 0, 1));
  EXPECT_FALSE(arc_data_new({}, kUnitZ, kUnitZ, 1, 0, 1));
  EXPECT_FALSE(arc_data_new({2e9, 0, 0}, kUnitZ, kUnitX, 1, 0, 1));
  for (const double end : {0.0, -1.0, 7.0, kInfinity}) EXPECT_FALSE(arc_data_new({}, kUnitZ, kUnitX, 1, 0, end)) << end;

  // The normal is scaled to unit length, {3, 0, 3} loses its part along the normal and becomes
  // kUnitX, and an end a hair over a full turn comes down to kTau.
  EXPECT_EQ(arc_data_new({}, {0, 0, 5}, {3, 0, 3}, 2, 0, kTau + 5e-10), (ArcData{{}, kUnitZ, kUnitX, 2, 0, kTau}));
}

TEST(ArcData, AFullCircleDoesNotRepeatItsFirstPoint) {
  EXPECT_EQ(arc_data_points({.end_angle = kTau}, 12).size(), 12u);

  const ArcData half{.center = {1, 1, 1}, .radius = 2, .end_angle = kPi};
  const std::vector<Vec3> points = arc_data_points(half, 2);
  ASSERT_EQ(points.size(), 3u);
  EXPECT_LT(distance(points[1], {1, 3, 1}) + distance(points[2], {-1, 1, 1}), 1e-12);
  EXPECT_DOUBLE_EQ(arc_point_angle(half, {1, -9, 5}), -kPi / 2);
}

TEST(ArcData, FollowsOnlyTransformsThatKeepItCircular) {
  const ArcData arc{.center = {1, 0, 0}, .radius = 2, .end_angle = 1, .polygon = true};
  EXPECT_EQ(arc_data_transform(arc, mat4_scale({-3, 3, 7})), (ArcData{{-3, 0, 0}, -kUnitZ, -kUnitX, 6, 0, 1, true}));
  EXPECT_FALSE(arc_data_transform(arc, mat4_scale({2, 1, 1})));
  // Both axes keep unit length here but no longer stand at right angles, so equal lengths alone do
  // not keep an arc circular.
  EXPECT_FALSE(arc_data_transform(arc, mat4_from_axes({}, kUnitX, {0.6, 0.8, 0}, kUnitZ)));
}

}  // namespace
}  // namespace qm
