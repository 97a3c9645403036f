/*
 * Checks how a rise and a run become a count of steps with warnings, how a plan becomes a wall
 * profile and then a closed solid, and which way the band around a path winds. Model lengths are
 * in inches, so the first test multiplies by kMm to state its cases in millimetres. The second
 * test takes a hand-made plan through steps_profile and wall_from_sections and measures the solid
 * that comes out.
 */
#include "model/garden/hardscape/steps.h"

#include <gmock/gmock.h>

#include "model/tests/fixtures/admesh_check.h"

namespace qm {
namespace {

using testing::ElementsAre;

constexpr double kMm = 39.37007874015748 / 1000;

TEST(Steps, AreCountedForComfort) {
  const StepsSettings defaults;
  EXPECT_EQ(plan_steps(defaults, {}, 29 * kMm, 300 * kMm).error().message(),
            "not allowed: the ground rises less than 3 cm along the path: draw a path or a ramp instead");
  const StepsPlan one = plan_steps(defaults, {}, 30 * kMm, 300 * kMm).value();
  EXPECT_EQ(one.count, 1);
  EXPECT_THAT(one.warnings, ElementsAre("2 × riser + tread is 360 mm (comfortable steps: 600–700 mm)"));

  // Seven risers share the 1000 mm, 142.9 mm each, and seven treads share the 2000 mm, 285.7 mm
  // each: 2 × 142.9 + 285.7 gives the 571 mm of the warning.
  const StepsPlan seven = plan_steps(defaults, {}, 1000 * kMm, 2000 * kMm).value();
  EXPECT_EQ(seven.count, 7);
  EXPECT_NEAR(seven.riser / kMm, 1000.0 / 7, 1e-9);
  EXPECT_THAT(seven.warnings, ElementsAre("2 × riser + tread is 571 mm (comfortable steps: 600–700 mm)"));
  EXPECT_EQ(plan_steps(defaults, {}, 1000 * kMm, 1500 * kMm).error().message(),
            "not allowed: the path is too short for steps of this rise (each tread needs the minimum depth)");

  for (const std::uint32_t bad : {0u, 501u}) {
    EXPECT_EQ(plan_steps(defaults, bad, 1000 * kMm, 2000 * kMm).error().message(), "value out of range");
  }
  EXPECT_EQ(plan_steps(defaults, 2u, 1000 * kMm, 2000 * kMm).value().warnings.front(),
            "risers of 500 mm are higher than 190 mm");
  // One step of 100 mm with a tread of 600 mm sums to 800 mm and gets one warning. A millimetre
  // more passes the limit for long treads, and that warning comes first.
  EXPECT_THAT(plan_steps(defaults, 1u, 100 * kMm, 600 * kMm).value().warnings, testing::SizeIs(1));
  EXPECT_EQ(plan_steps(defaults, 1u, 100 * kMm, 601 * kMm).value().warnings.front(),
            "long treads (601 mm): consider landings or a ramp");
  EXPECT_EQ(plan_steps(defaults, {}, NAN, 10).error().message(), "non-finite number");
  EXPECT_EQ(plan_steps(defaults, {}, 10, 0).error().message(), "degenerate geometry: the path has no length");
}

TEST(Steps, TheProfileRisesAtEachStepAndMakesAClosedFlight) {
  const PlanPath path = plan_polyline(std::vector<Vec2>{{0, 0}, {15, 0}, {36, 0}}).value();
  const StepsPlan plan{.riser = 6, .tread = 12, .pitch = 24, .count = 3};
  // The path has a vertex at station 15, so the profile has a section there although no riser
  // stands there: both its tops are 112. At 12 and 24 the tops differ by the riser of 6.
  const std::vector<WallSection> sections = steps_profile(path, plan, 100);
  std::vector<std::array<double, 3>> tops;
  for (const WallSection& s : sections) tops.push_back({s.station, s.top_before, s.top_after});
  EXPECT_THAT(tops,
              ElementsAre(std::array{0.0, 106.0, 106.0}, std::array{12.0, 106.0, 112.0}, std::array{15.0, 112.0, 112.0},
                          std::array{24.0, 112.0, 118.0}, std::array{36.0, 118.0, 118.0}));
  EXPECT_NEAR(sections.front().bottom, 94, 1e-12);
  EXPECT_NEAR(sections.back().bottom, 112, 1e-12);

  const TerrainMesh flight = wall_from_sections(path, sections, false, {}, 20).value();
  const SolidVerdict verdict = admesh_verdict(flight);
  EXPECT_TRUE(verdict.closed) << verdict.report;
  EXPECT_EQ(verdict.parts, 1);
  // 40 wide, between the treads at 106, 112 and 118, each 12 deep, and the underside rising from 94 to 112.
  EXPECT_NEAR(enclosed_volume(flight), 40 * (12 * (106 + 112 + 118) - (94 + 112) / 2.0 * 36), 1e-6);
}

TEST(Steps, ABandAroundAPathWindsCounterClockwise) {
  for (const auto& points : {std::vector<Vec2>{{0, 0}, {10, 0}}, std::vector<Vec2>{{10, 0}, {0, 0}}}) {
    // The half width is 2, so a path of 10 gives 4 × 10 = 40. The signed area would be negative
    // for a clockwise band, whichever way the path runs.
    const std::vector<Vec2> band = path_band_outline(plan_polyline(points).value(), 2);
    ASSERT_EQ(band.size(), 4);
    double doubled = 0;
    for (std::size_t i = 0; i < band.size(); ++i) doubled += cross(band[i], band[(i + 1) % band.size()]);
    EXPECT_NEAR(doubled / 2, 40, 1e-12);
  }
}

}  // namespace
}  // namespace qm
