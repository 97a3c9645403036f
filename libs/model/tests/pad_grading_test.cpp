/*
 * Grades pads into triangulated ground and checks the result from several sides: reported volumes,
 * heights at chosen points, outlines kept as hard edges, and a mesh that is still whole. A pad has
 * an outline and a surface, and a batter carries its height back to the ground at a run of batter
 * times the height difference. Most tests measure the terrain before and after grade_pads, which
 * changes it in place. The plan area has to stay the same, since a gap or an overlap in the mesh
 * would alter it.
 */
#include "model/terrain/pad_grading.h"

#include <cmath>
#include <numbers>
#include <random>

#include <gmock/gmock.h>

#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/terrains.h"

namespace qm {
namespace {

// The mesh and its index are built anew for each call, so the height is that of the terrain as it
// stands now.
double height_at(const Entities& entities, Vec2 at) {
  const TerrainMesh mesh = whole_terrain(entities);
  return TerrainIndex(mesh).height(at).value().second;
}

PlanRing square(Vec2 low, double side) {
  return {low, {low.x + side, low.y}, {low.x + side, low.y + side}, {low.x, low.y + side}};
}

GradingPad level_pad(PlanRing outline, double height) { return {std::move(outline), PlaneSurface{.z0 = height}}; }

/// Hard edges whose two ends lie on the ring.
int hard_edges_on(const Entities& entities, const PlanRing& ring) {
  int count = 0;
  for (const auto& [id, edge] : entities.edges) {
    // Soft edges are the ones not drawn, so an outline that had been smoothed over would lower the
    // count.
    if (edge.attrs.soft) continue;
    const Vec3 a = entities.vertices.at(edge.v[0]).position;
    const Vec3 b = entities.vertices.at(edge.v[1]).position;
    const auto on = [&](Vec3 p) {
      double best = kInfinity;
      for (std::size_t i = 0; i < ring.size(); ++i) {
        // The modulo joins the last point to the first. A ring of two points therefore works as a
        // plain line, which one test uses to count edges along a grid line.
        best = std::min(best, point_segment_distance_2d({p.x, p.y}, ring[i], ring[(i + 1) % ring.size()]));
      }
      return best < 1e-6;
    };
    // Just the two ends are tested, so an edge running across the ring from one side to another
    // counts too.
    if (on(a) && on(b)) ++count;
  }
  return count;
}

Entities bumpy_terrain(int cells, double side, std::uint32_t seed) {
  TerrainMesh mesh = terrain_from_grid(cells * side, cells * side, side).value();
  std::mt19937 random(seed);
  std::uniform_real_distribution<double> rise(-4, 4);
  // Random heights of up to 4 either way lie on a slope of 0.05 along x. The seed fixes them for a
  // given standard library, but the distribution may give other values in another one.
  for (Vec3& p : mesh.points) p.z = rise(random) + 0.05 * p.x;
  return terrain_entities(mesh);
}

TEST(PadGrading, LevelPadAtTheGroundsHeightKeepsEveryHeight) {
  Entities terrain = grid_terrain(20, 20, 20);
  const PlanRing outline = square({120, 120}, 160);
  const std::vector<GradingPad> pads{level_pad(outline, 0)};
  const GradingResult result = grade_pads(terrain, pads, {.spacing = 20, .batter = 2}).value();
  EXPECT_EQ(result.cut, 0);
  EXPECT_EQ(result.fill, 0);
  EXPECT_DOUBLE_EQ(result.pad_area, 160 * 160);
  EXPECT_NEAR(mesh_plan_area(whole_terrain(terrain)), 400 * 400, 1e-6);
  for (const Vec3& p : whole_terrain(terrain).points) EXPECT_EQ(p.z, 0);
  // A side of 160 at a spacing of 20 gives 8 pieces, and four sides give 32.
  EXPECT_EQ(hard_edges_on(terrain, outline), 32);  // Each side in 8 pieces.
  EXPECT_SOUND(terrain);
  EXPECT_EQ(height_field_fault(terrain), "");
}

TEST(PadGrading, AGradingInsideAnEarlierPadKeepsThatPadsOutlineHard) {
  Entities terrain = grid_terrain(40, 30, 20);
  const PlanRing terrace = square({120, 120}, 360);
  ASSERT_TRUE(grade_pads(terrain, std::vector{level_pad(terrace, 30)}, {.spacing = 20, .batter = 1}).has_value());
  ASSERT_EQ(hard_edges_on(terrain, terrace), 72);  // Each side in 18 pieces.
  // A sunken pool well inside the terrace: its batter ends before the terrace's edge, which it regrades all the same.
  const PlanRing pool = square({200, 200}, 200);
  const GradingResult result =
      grade_pads(terrain, std::vector{level_pad(pool, 10)}, {.spacing = 20, .batter = 1}).value();
  EXPECT_GT(result.cut, 0);
  EXPECT_EQ(hard_edges_on(terrain, terrace), 72);
  EXPECT_EQ(hard_edges_on(terrain, pool), 40);
  // The grid lines that the two gradings left joined are still drawn, as on the ground they never reached.
  EXPECT_EQ(hard_edges_on(terrain, {{0, 60}, {800, 60}}), 40);
  EXPECT_SOUND(terrain);
}

TEST(PadGrading, RaisedPadIsFilledDownToTheGroundAlongItsBatter) {
  Entities terrain = grid_terrain(30, 30, 20);
  const double side = 160;
  const double h = 39.37007874015748;  // 1 m
  const double batter = 2;
  const std::vector<GradingPad> pads{level_pad(square({220, 220}, side), h)};
  const TerrainMesh start = whole_terrain(terrain);
  const GradingResult result = grade_pads(terrain, pads, {.spacing = 10, .batter = batter}).value();
  EXPECT_NEAR(result.cut, 0, 1e-9);
  // The pad's prism, the batter's wedges along the sides and a cone at the corners.
  const double run = batter * h;
  // This comes to about 1,007,900 for the prism, 992,000 for the wedges and 255,600 for the cone.
  // The four quarter cones at the corners add up to one whole cone.
  const double expected = h * side * side + 4 * side * run * h / 2 + std::numbers::pi * run * run * h / 3;
  // The mesh approaches the round corners with flat triangles, so the fill may differ from the
  // exact solid by a hundredth.
  EXPECT_NEAR(result.fill, expected, expected * 0.01);
  // Both sides are measured on triangles here, so the tolerance can be far tighter than the one
  // above.
  EXPECT_NEAR(result.fill - result.cut, mesh_volume_under(whole_terrain(terrain)) - mesh_volume_under(start),
              result.fill * 1e-9);
  EXPECT_NEAR(height_at(terrain, {300, 300}), h, 1e-9);
  // At 30 beyond the pad a batter of 2 has dropped by 30 / 2 = 15.
  EXPECT_NEAR(height_at(terrain, {300, 220 - 30}), h - 15, 0.5);
  // This is 5 past the foot of the batter, where the ground must be as it was.
  EXPECT_NEAR(height_at(terrain, {300, 220 - run - 5}), 0, 1e-9);
  EXPECT_NEAR(mesh_plan_area(whole_terrain(terrain)), 600 * 600, 1e-6);
  EXPECT_SOUND(terrain);
  EXPECT_EQ(height_field_fault(terrain), "");
}

TEST(PadGrading, TurnedPadOnRoughGroundKeepsTheTerrainWhole) {
  for (const std::uint32_t seed : {1u, 2u, 3u}) {
    Entities terrain = bumpy_terrain(24, 15, seed);
    const double area = mesh_plan_area(whole_terrain(terrain));
    PlanRing diamond{{180, 80}, {280, 180}, {180, 280}, {80, 180}};
    // The plane is anchored at the lowest corner of the diamond and rises by 0.02 along x and 0.01
    // along y.
    const std::vector<GradingPad> pads{{diamond, PlaneSurface{.x0 = 180, .y0 = 80, .gx = 0.02, .gy = 0.01, .z0 = 12}}};
    const TerrainMesh start = whole_terrain(terrain);
    const GradingResult result = grade_pads(terrain, pads, {.batter = 1.5}).value();
    EXPECT_GT(result.cut, 0);
    EXPECT_GT(result.fill, 0);
    EXPECT_NEAR(result.fill - result.cut, mesh_volume_under(whole_terrain(terrain)) - mesh_volume_under(start),
                (result.cut + result.fill) * 1e-9);
    // Compares the sum of cut and fill with heights sampled on a fine grid. The difference tested
    // above would miss an error that adds the same amount to both.
    EXPECT_NEAR(result.cut + result.fill, sampled_height_change(result.before, result.after, 0.3937007874015748),
                (result.cut + result.fill) * 1e-3);
    EXPECT_NEAR(mesh_plan_area(whole_terrain(terrain)), area, 1e-6) << seed;
    EXPECT_SOUND(terrain);
    EXPECT_EQ(height_field_fault(terrain), "") << seed;
    // The point is on the anchor's x and 70 further along y, so the plane gives 12 + 0.7.
    EXPECT_NEAR(height_at(terrain, {180, 150}), 12 + 0.01 * 70, 1e-9);
  }
}

TEST(PadGrading, BorderPointsInOneLineMakeNoUprightSliver) {
  // The patch's outline passes grid points that lie in one line, beside the hull of the triangulation.
  TerrainMesh mesh = terrain_from_grid(300, 300, 20.391910751649061).value();
  // The waves give up to 6 either way and the last two terms between 0 and 1, so the ground stays
  // between -6 and 7. The pad's plane, near -1.5, runs through that range.
  for (Vec3& p : mesh.points)
    p.z = 6 * std::sin(p.x * 0.05 + 16) * std::cos(p.y * 0.04) + 0.5 + 0.5 * std::sin(p.x * p.y);
  Entities terrain = terrain_entities(mesh);
  const PlanRing ring{{222.16595027834964, 77.832895157767183}, {247.83141985329007, 109.76752775380132},
                      {252.17262073072504, 153.24335638627105}, {208.96242792539186, 155.09205193303427},
                      {174.2034977980355, 137.00608865525803},  {190.78046040320041, 102.27802921495794}};
  const std::vector<GradingPad> pads{
      {ring, PlaneSurface{.x0 = 214.6, .y0 = 122.1, .gx = -0.0111, .gy = -0.0025, .z0 = -1.547}}};
  ASSERT_OK(grade_pads(terrain, pads, {.spacing = 4.7275676055253371, .batter = 2.3659423794504368}));
  EXPECT_EQ(height_field_fault(terrain), "");
  EXPECT_SOUND(terrain);
}

TEST(PadGrading, GroundInsideAPadWithoutSurfaceKeepsItsHeight) {
  Entities terrain = bumpy_terrain(20, 20, 7);
  const TerrainMesh start = whole_terrain(terrain);
  // The point lies 50 beyond the raised pad, whose batter would stand there at 30 - 50 / 3, about
  // 13.3. The ground is no higher than 12 at that place, so without the pad that has no surface it
  // would be filled.
  const Vec2 kept{150, 250};
  const double before = TerrainIndex(start).height(kept).value().second;
  const std::vector<GradingPad> pads{{square({130, 230}, 40), NoSurface{}}, level_pad(square({100, 100}, 100), 30)};
  ASSERT_OK(grade_pads(terrain, pads, {.spacing = 10, .batter = 3}));
  EXPECT_DOUBLE_EQ(height_at(terrain, kept), before);
  EXPECT_NEAR(height_at(terrain, {150, 150}), 30, 1e-9);
}

TEST(PadGrading, BadPadsAreRefusedAndChangeNothing) {
  const Entities start = grid_terrain(10, 10, 20);
  const GradingPad good = level_pad(square({40, 40}, 60), 5);
  struct Case {
    std::vector<GradingPad> pads;
    double batter;
    std::string message;
  };
  // The terrain is 200 wide, so the square from 150 to 250 leaves it. The two squares overlap
  // between 70 and 100, and the first and third sides of the last outline cross at (80, 80).
  const std::vector<Case> cases{
      {{}, 2, "degenerate geometry: no pad to grade"},
      {std::vector<GradingPad>(17, good), 2, "limit exceeded: pads"},
      {{good}, 0.04, "value out of range"},
      {{good}, 1001, "value out of range"},
      {{good}, NAN, "value out of range"},
      {{level_pad(square({150, 40}, 100), 5)}, 2, "not allowed: the outline must lie over the terrain"},
      {{level_pad(square({40, 40}, 60), 5), level_pad(square({70, 70}, 60), 8)},
       2,
       "not allowed: the outline crosses the terrain's edge or itself"},
      {{level_pad({{40, 40}, {120, 120}, {120, 40}, {40, 120}, {30, 80}}, 5)},
       2,
       "not allowed: the outline crosses the terrain's edge or itself"},
  };
  for (const Case& c : cases) {
    // Each case starts from a fresh copy, and the whole terrain must still equal the start after
    // the refusal.
    Entities terrain = start;
    EXPECT_REFUSED(grade_pads(terrain, c.pads, {.batter = c.batter}), c.message);
    EXPECT_TRUE(terrain == start) << c.message;
  }
  Entities empty;
  EXPECT_REFUSED(grade_pads(empty, std::vector{good}, {}), "not allowed: there is no terrain to grade");
}

TEST(PadGrading, RunningOutOfSamplesFailsInsteadOfCuttingTheOutlineShort) {
  Entities terrain = grid_terrain(30, 30, 20);
  PlanRing round;
  for (int i = 0; i < 64; ++i) {
    const double a = 2 * std::numbers::pi * i / 64;
    round.push_back({300 + 196.85 * std::cos(a), 300 + 196.85 * std::sin(a)});
  }
  const Entities start = terrain;
  // The outline is about 1,236 long, which at this spacing would need roughly 62,800 pieces for
  // the ring alone. The call must fail as a whole and leave the terrain as it was.
  EXPECT_REFUSED(grade_pads(terrain, std::vector{level_pad(round, 0)}, {.spacing = 0.0197}),
                 "limit exceeded: grading samples");
  EXPECT_TRUE(terrain == start);
}

TEST(PadGrading, SpacingFollowsThePadsArea) {
  constexpr double m = 39.37007874015748;
  // The three results fit a sixth of the side of a square of that area, held between 0.1 m and 1
  // m: 1 / 6 stands as it is, 20 / 6 is cut to 1, and 0.4 / 6 is raised to 0.1.
  EXPECT_NEAR(default_grading_spacing(m * m), m / 6, 1e-12);
  EXPECT_NEAR(default_grading_spacing(400 * m * m), m, 1e-12);
  EXPECT_NEAR(default_grading_spacing(0.16 * m * m), 0.1 * m, 1e-12);
}

}  // namespace
}  // namespace qm
