/*
 * Checks that the centres of arcs are found both in bare polylines and in drawn entities: how many
 * sides it takes, that the corner at which a loop starts does not matter, and that each centre is
 * given once.
 */
#include "infer/curves.h"

#include <algorithm>

#include <gmock/gmock.h>

#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/tests/fixtures/shapes.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::UnorderedElementsAre;

MATCHER_P(Near, point, "") { return distance(arg, point) < 1e-9; }

/// The corners of half a circle of eight segments, counter-clockwise from `start_angle`.
std::vector<Vec3> half_circle(const Vec3& centre, double radius, double start_angle) {
  return arc_data_points(
      {.center = centre, .radius = radius, .start_angle = start_angle, .end_angle = start_angle + kPi}, 8);
}

TEST(CurveCentres, ARegularLoopNeedsSixSidesAndAnOpenRunGentleTurns) {
  const Vec3 centre{5, 6, 7};
  const auto centres = [&](int sides, PolylineEnds ends) {
    return arc_centres_in_polyline(regular_corners(centre, 10, sides), ends);
  };
  // A regular outline turns by 360 degrees over its number of sides: 72 for five, 60 for six, 45
  // for eight. Six sides are enough when closed but not when open.
  EXPECT_THAT(centres(5, PolylineEnds::Closed), IsEmpty());
  EXPECT_THAT(centres(6, PolylineEnds::Closed), ElementsAre(Near(centre)));
  EXPECT_THAT(centres(6, PolylineEnds::Open), IsEmpty());
  EXPECT_THAT(centres(8, PolylineEnds::Open), ElementsAre(Near(centre)));
}

TEST(CurveCentres, EachArcOfALoopCountsOnceWhereverTheLoopBegins) {
  // The loop is two half circles joined by two straight sides, hence the two centres expected.
  std::vector<Vec3> track = half_circle({50, 0, 0}, 10, -kPi / 2);
  std::ranges::copy(half_circle({0, 0, 0}, 20, kPi / 2), std::back_inserter(track));
  for (std::size_t start = 0; start < track.size(); ++start) {
    EXPECT_THAT(arc_centres_in_polyline(track, PolylineEnds::Closed),
                UnorderedElementsAre(Near(Vec3{50, 0, 0}), Near(Vec3{})));
    // Moves the start on by one corner a round, so the loop also begins in the middle of either
    // arc.
    std::ranges::rotate(track, track.begin() + 1);
  }
}

TEST(CurveCentres, CurvesChainsAndLoopsAllCountButNoCentreTwice) {
  Entities entities;
  ASSERT_TRUE(draw_arc(entities, {.center = {100, 0, 0}, .radius = 10, .end_angle = kTau}, 24));
  const std::vector<Vec3> bend = half_circle({200, 0, 0}, 10, 0);
  // The bend is drawn as two runs that share corner 6, the later part first; its centre is still
  // expected once.
  ASSERT_TRUE(draw_polyline(entities, std::span(bend).subspan(6)));
  ASSERT_TRUE(draw_polyline(entities, std::span(bend).first(7)));
  const std::vector<Vec3> hexagon = regular_corners({300, 0, 0}, 10, 6);
  ASSERT_TRUE(draw_polygon(entities, hexagon));
  // An upright edge at each corner makes three edges meet there, so the hexagon's outline is no
  // longer a plain chain of edges.
  for (const Vec3& corner : hexagon) ASSERT_TRUE(draw_polyline(entities, std::array{corner, corner + kUnitZ}));
  EXPECT_THAT(curve_centres(entities),
              ElementsAre(Near(Vec3{100, 0, 0}), Near(Vec3{200, 0, 0}), Near(Vec3{300, 0, 0})));
}

}  // namespace
}  // namespace qm
