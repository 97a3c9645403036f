/*
 * Checks the heights that grading surfaces give at points in plan, how pads shape the ground
 * around them, and which pads are refused. A pad joins an outline to a surface and is built
 * through checked_grading_pad; pad_target then takes a list of pads, a batter, a point and the
 * ground's height there, and returns the new height with the distance to the pad.
 */
#include "model/terrain/grading_surface.h"

#include <cmath>

#include <gmock/gmock.h>

#include "geom/polygon.h"

namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;

// Counterclockwise, so its signed area is positive; the last test reverses it.
const std::vector<Vec2> kSquare{{0, 0}, {100, 0}, {100, 100}, {0, 100}};

TEST(GradingSurface, HeightsOfEachKind) {
  const GradeSurface plane = PlaneSurface{.gx = 0.1, .z0 = 5};
  EXPECT_DOUBLE_EQ(grade_surface_height(plane, {10, 0}).value(), 6);
  EXPECT_DOUBLE_EQ(grade_surface_height(plane, {-10, 0}).value(), 4);

  const GradeSurface profile =
      PathProfile{plan_polyline(std::vector<Vec2>{{0, 0}, {10, 0}, {10, 10}}).value(), {0, 1, 3}};
  // A point takes the height at the nearest place on the path: (5, 3) falls halfway along the
  // first leg, (12, 5) halfway along the second, between 1 and 3. Points past either end take that
  // end's height.
  EXPECT_NEAR(grade_surface_height(profile, {5, 3}).value(), 0.5, 1e-12);
  EXPECT_NEAR(grade_surface_height(profile, {12, 5}).value(), 2, 1e-12);
  EXPECT_NEAR(grade_surface_height(profile, {-4, 0}).value(), 0, 1e-12);
  EXPECT_NEAR(grade_surface_height(profile, {10, 14}).value(), 3, 1e-12);

  EXPECT_EQ(grade_surface_height(NoSurface{}, {1, 1}), std::nullopt);

  // A bank falling 1 in 3 from the rim at 50 to a floor 20 below.
  const GradeSurface basin = BasinSurface{.ring = kSquare, .depths = {{0, 0}, {60, 20}}, .rim = 50, .z0 = 30};
  EXPECT_NEAR(grade_surface_height(basin, {15, 50}).value(), 45, 1e-12);
  // The middle is 50 from every side, so the depth is 50 / 3 and the floor, reached only at 60, is
  // not met. Outside the ring the rim's height holds.
  EXPECT_NEAR(grade_surface_height(basin, {50, 50}).value(), 33.333333333333336, 1e-9);
  EXPECT_NEAR(grade_surface_height(basin, {200, 50}).value(), 50, 1e-12);
}

TEST(GradingSurface, PadTargetsKeepTheGroundWithinTheBatter) {
  EXPECT_EQ(pad_target({}, 2, {0, 0}, 7), (std::pair{7.0, kInfinity}));
  const double h = 40;
  const std::vector<GradingPad> pads{checked_grading_pad(kSquare, PlaneSurface{.z0 = h}).value()};
  EXPECT_EQ(pad_target(pads, 2, {50, 50}, 3), (std::pair{h, 0.0}));
  // At 3 m from the pad a batter of 2 lets the ground differ by 3 / 2 = 1.5 m. Ground 2 m above is
  // cut to 1.5, ground 1 m above stays, and ground 3 m below is filled to 1.5 below.
  const Vec2 away{100 + 3 * kMetre, 50};
  const auto [cut, d] = pad_target(pads, 2, away, h + 2 * kMetre);
  EXPECT_NEAR(cut, h + 1.5 * kMetre, 1e-9);
  EXPECT_NEAR(d, 3 * kMetre, 1e-9);
  EXPECT_NEAR(pad_target(pads, 2, away, h + kMetre).first, h + kMetre, 1e-9);
  EXPECT_NEAR(pad_target(pads, 2, away, h - 3 * kMetre).first, h - 1.5 * kMetre, 1e-9);
  const std::vector<GradingPad> keep{checked_grading_pad(kSquare, NoSurface{}).value()};
  EXPECT_EQ(pad_target(keep, 2, {50, 50}, 3), (std::pair{3.0, 0.0}));
}

TEST(GradingSurface, PadsAreChecked) {
  EXPECT_EQ(checked_grading_pad(kSquare, PlaneSurface{.z0 = NAN}).error().message(), "non-finite number");
  // A finite number that is too large is refused with the same message as NaN.
  EXPECT_EQ(checked_grading_pad(kSquare, PlaneSurface{.z0 = 2e9}).error().message(), "non-finite number");
  const PlanPath path = plan_polyline(std::vector<Vec2>{{0, 0}, {10, 0}}).value();
  EXPECT_EQ(checked_grading_pad(kSquare, PathProfile{path, {1}}).error().message(), "invalid model: profile heights");
  EXPECT_EQ(checked_grading_pad(kSquare, BasinSurface{.depths = {{-1, 2}}}).error().message(),
            "invalid model: basin profile");
  // Negative zero equals zero, so it passes where -1 is refused.
  EXPECT_TRUE(checked_grading_pad(kSquare, BasinSurface{.depths = {{-0.0, 2}}}));
  EXPECT_EQ(checked_grading_pad(std::vector<Vec2>{{0, 0}, {1, 1}}, NoSurface{}).error().message(),
            "degenerate geometry: the outline has no area in plan");
  const GradingPad clockwise =
      checked_grading_pad(std::vector<Vec2>(kSquare.rbegin(), kSquare.rend()), NoSurface{}).value();
  EXPECT_GT(polygon_area_2d(clockwise.outline), 0);
}

}  // namespace
}  // namespace qm
