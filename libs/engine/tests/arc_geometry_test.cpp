/*
 * Checks the arc, plane and polyline helpers against shapes whose answers are known exactly. Arcs
 * are compared by sampling their start, middle and end, which tells a wrong direction or sweep
 * from a right one.
 */
#include <gtest/gtest.h>

#include "engine/drawing_plane.h"
#include "geom/arc.h"
#include "geom/simplify.h"

namespace qm {
namespace {

/// How far the arc's start, middle and end are from those given.
double miss(const std::optional<ArcPlacement>& arc, const Vec3& start, const Vec3& middle, const Vec3& end) {
  // Two segments give three points, the second of them halfway along the arc. A missing arc throws
  // here.
  const std::vector<Vec3> points = arc_points(arc.value(), 2).value();
  return distance(points[0], start) + distance(points[1], middle) + distance(points[2], end);
}

TEST(ArcGeometry, AnArcRunsThroughItsThreePointsEitherWayAndBeyondAHalfTurn) {
  // The ends are 2 apart. Points 1 away give half turns, (0, 3, 4) is 5 away and needs more than a
  // half turn, and 0.1 gives a shallow arc.
  for (const Vec3& through : {Vec3{0, 1, 0}, Vec3{0, -1, 0}, Vec3{0, 3, 4}, Vec3{0, 0, 0.1}}) {
    EXPECT_LT(miss(arc_through_points(kUnitX, through, -kUnitX), kUnitX, through, -kUnitX), 1e-9);
  }
  EXPECT_FALSE(arc_through_points({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
}

TEST(ArcGeometry, APositiveBulgeLiesLeftOfTheChord) {
  for (const double bulge : {0.25, 1.0, -1.0, 5.0}) {
    EXPECT_LT(miss(arc_from_bulge({0, 0, 0}, {2, 0, 0}, kUnitZ, bulge), {0, 0, 0}, {1, bulge, 0}, {2, 0, 0}), 1e-9);
  }
  // A bulge this small against a chord of 2 counts as straight. Below, the chord runs along the
  // given normal, so another normal has to be chosen.
  EXPECT_FALSE(arc_from_bulge({0, 0, 0}, {2, 0, 0}, kUnitZ, 0.001));
  EXPECT_EQ(chord_frame({0, 0, 0}, kUnitZ, kUnitZ).value().normal, kUnitY);
}

TEST(ArcGeometry, RefusesWhatIsNoArc) {
  const auto refusal = [](const ArcPlacement& arc, std::uint64_t segments) {
    return arc_points(arc, segments).error().message();
  };
  // The normal here is zero as well, so this also shows that the segment count is checked first.
  // Further down, a radius along the normal spans no circle, and 6.3 is just over a full turn of
  // 6.283.
  EXPECT_EQ(refusal({{}, {}, kUnitX, 1}, 10'001), "limit exceeded: arc segments");
  EXPECT_EQ(refusal({{}, {}, kUnitX, 1}, 4), "degenerate geometry: arc normal");
  EXPECT_EQ(refusal({{}, kUnitZ, kUnitZ, 1}, 4), "degenerate geometry: arc radius");
  EXPECT_EQ(refusal({{}, kUnitZ, kUnitX, 6.3}, 4), "degenerate geometry: arc angle");
}

TEST(ArcGeometry, PlaneAxesFollowTheWorldOrAreLevel) {
  EXPECT_EQ(plane_axes_for_normal(-kUnitZ).y, kUnitY);
  EXPECT_EQ(plane_axes_for_normal(kUnitY).x, kUnitX);
  const PlaneAxes slanted = plane_axes_for_normal({3, 4, 0});
  EXPECT_LT(distance(slanted.x, {-0.8, 0.6, 0}) + distance(slanted.y, kUnitZ), 1e-12);
}

TEST(SimplifyPolyline, KeepsOnlyWhatDeviatesByMoreThanTheTolerance) {
  const std::vector<Vec3> stroke{{0, 0, 0}, {5, 1, 0}, {10, 0, 0}, {10, 5, 0}, {10, 10, 0}};
  // The second point lies exactly 1 off its chord, and a deviation equal to the tolerance is
  // dropped. The fourth lies on a straight run, and stays only at tolerance 0.
  EXPECT_EQ(simplify_polyline(stroke, 1), (std::vector{stroke[0], stroke[2], stroke[4]}));
  EXPECT_EQ(simplify_polyline(stroke, 0.9), (std::vector{stroke[0], stroke[1], stroke[2], stroke[4]}));
  EXPECT_EQ(simplify_polyline(stroke, 0), stroke);
}

}  // namespace
}  // namespace qm
