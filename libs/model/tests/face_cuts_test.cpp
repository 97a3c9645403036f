#include "model/solids/face_cuts.h"

#include <gtest/gtest.h>

#include "model/core/tolerances.h"

namespace qm {
namespace {

FacePolygon polygon(std::vector<Vec3> corners) {
  const Plane plane = polygon_normal(corners).value();
  return {.outer = std::move(corners), .plane = plane};
}

TEST(FaceCuts, ACutReachesTheCornerThatLiesOnTheOtherPlaneThoughTheFaceIsBentByAHair) {
  // A side of a snapped cylinder: its corners lie 0.00015 off its plane, and the slanted wall, which crosses it at a
  // shallow angle, passes through its top corner. In the face's own plane the line misses that corner by more than
  // the tolerance.
  const FacePolygon wall = polygon({{4, -12, -12}, {-4, 12, -12}, {-4, 12, 12}, {4, -12, 12}});
  const Vec3 corner{0.000408, -0.001225, 7.998060};
  const FacePolygon side = polygon(
      {{-0.303535, 1.529693, 7.998210}, corner, {-0.001306, 0.000082, -8.001940}, {-0.305823, 1.530808, -8.001790}});
  ASSERT_LE(std::abs(wall.plane.signed_distance(corner)), kTolerance);
  const std::vector<Segment> cuts = face_pair_segments(wall, side, CutEnds::OnBoundary);
  ASSERT_EQ(cuts.size(), 1);
  const double reach = std::min(distance(cuts[0].a, corner), distance(cuts[0].b, corner));
  EXPECT_LE(reach, kTolerance);
}

}  // namespace
}  // namespace qm
