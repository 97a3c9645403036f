/*
 * Digs ponds into small terrains with pond_dig and compares levels, areas and volumes with figures
 * worked out by hand. pond_dig changes the entities it is given and returns the water, grading,
 * liner, wall and coping results, so a test that needs the old ground takes a mesh or copy first.
 * Natural ponds have sloping banks; formal pools have walls, coping and a floor that may slope.
 * The last tests cover refused specs, the bank profile and the ring helpers. Lengths are in
 * inches.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "model/terrain/pond_dig.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/terrains.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr double kMetre = 39.37007874015748;

// The corners run counterclockwise from the low one.
std::vector<Vec2> square(Vec2 low, double side) {
  return {low, {low.x + side, low.y}, {low.x + side, low.y + side}, {low.x, low.y + side}};
}

// Rebuilds the mesh and its index on each call, so it sees the ground as it is after a dig. The
// point must lie over the terrain, or value() fails.
double height_at(const Entities& entities, Vec2 at) {
  const TerrainMesh mesh = whole_terrain(entities);
  return TerrainIndex(mesh).height(at).value().second;
}

/// Whether every side of the mesh is shared by exactly two of its triangles.
bool is_closed(const TerrainMesh& mesh) {
  const auto counts = terrain_edge_counts(mesh);
  // An empty mesh has to be ruled out first, since all_of is true for no entries.
  return !counts.empty() && std::ranges::all_of(counts, [](const auto& entry) { return entry.second == 2; });
}

// Ground that climbs along x by rise per unit and stays level along y.
Entities sloping_terrain(int cells, double side, double rise) {
  TerrainMesh mesh = terrain_from_grid(cells * side, cells * side, side).value();
  for (Vec3& p : mesh.points) p.z = rise * p.x;
  return terrain_entities(mesh);
}

TEST(PondDig, NaturalPondHoldsTheFrustumOfItsBanks) {
  Entities terrain = grid_terrain(24, 24, 20);
  // At a slope of 3 the bank runs 3 inwards for each 1 down. The freeboard of 0.05 m takes 0.15 m
  // off each side, 8 - 0.3 = 7.7, and the full depth takes 2.4 m, 8 - 4.8 = 3.2.
  const PondSpec spec{
      .outline = square({80, 80}, 8 * kMetre), .depth = 0.8 * kMetre, .bank_slope = 3, .freeboard = 0.05 * kMetre};
  const PondResult pond = pond_dig(terrain, spec).value();
  // The water stands 0.75 m deep, 7.7 m across at the top and 3.2 m at the floor.
  const double top = 7.7 * 7.7;
  const double bottom = 3.2 * 3.2;
  const double frustum = 0.75 / 3 * (top + bottom + std::sqrt(top * bottom));
  EXPECT_NEAR(frustum, 23.54, 0.005);
  EXPECT_NEAR(pond.water_volume / kCubicInchesPerCubicMeter, frustum, frustum * 0.005);
  EXPECT_NEAR(pond.water_area, top * kMetre * kMetre, 1e-6);
  EXPECT_EQ(pond.rim_level, 0);
  EXPECT_NEAR(pond.water_level, -0.05 * kMetre, 1e-12);
  EXPECT_NEAR(height_at(terrain, {80 + 4 * kMetre, 80 + 4 * kMetre}), -0.8 * kMetre, 1e-9);
  // This point is 1.5 m inside the outline, still on the bank, so it lies 1.5 / 3 = 0.5 m down.
  EXPECT_NEAR(height_at(terrain, {80 + 1.5 * kMetre, 80 + 4 * kMetre}), -0.5 * kMetre, 1e-9);
  EXPECT_NEAR(height_at(terrain, {70, 200}), 0, 1e-12);
  EXPECT_NEAR(pond.grading.fill, 0, 1e-6);
  // An independent check of the cut, sampling both surfaces every centimetre.
  EXPECT_NEAR(pond.grading.cut, sampled_height_change(pond.grading.before, pond.grading.after, 0.3937007874015748),
              pond.grading.cut * 1e-3);
  // The dig also removes the ground between the rim and the water level, so it exceeds the water.
  EXPECT_GT(pond.grading.cut, pond.water_volume);
  EXPECT_FALSE(pond.walls);
  EXPECT_FALSE(pond.coping);
  EXPECT_EQ(pond.coping_length, 0);
  // The banks slope, so the liner covers more than the outline's plan area.
  EXPECT_GT(pond.liner_area, 8 * 8 * kMetre * kMetre);
  EXPECT_EQ(height_field_fault(terrain), "");
  EXPECT_SOUND(terrain);

  // No ground shows through the water, not even in the corners, and the bank meets it at the waterline.
  const TerrainMesh dug = whole_terrain(terrain);
  const TerrainIndex index(dug);
  // The samples start and end on the waterline, 0.15 m inside the outline. The highest ground
  // found must therefore equal the water level, neither above nor below it.
  const double in = 80 + 0.15 * kMetre, out = 80 + 7.85 * kMetre, step = 0.02 * kMetre;
  double highest = -kInfinity;
  for (double x = in; x <= out; x += step) {
    for (double y = in; y <= out; y += step) highest = std::max(highest, index.height({x, y}).value().second);
  }
  EXPECT_NEAR(highest, pond.water_level, 1e-9);
}

TEST(PondDig, FormalPoolHasASlopingFloorWallsAndCoping) {
  Entities terrain = grid_terrain(20, 20, 20);
  const PondSpec spec{.kind = PondKind::Formal,
                      .outline = square({100, 100}, 200),
                      .depth = 40,
                      .freeboard = 2,
                      .wall = 6,
                      .coping = 12,
                      .floor_slope = {0.02, 0}};
  // Taken before the dig, which changes the terrain in place.
  const TerrainMesh start = whole_terrain(terrain);
  const PondResult pool = pond_dig(terrain, spec).value();
  const GradingResult& dug = pool.grading;
  // Fill less cut must equal the change in volume under the whole terrain.
  EXPECT_NEAR(dug.fill - dug.cut, mesh_volume_under(whole_terrain(terrain)) - mesh_volume_under(start),
              (dug.cut + dug.fill) * 1e-9);
  // The floor falls along x from the outline's low side at 100, so x = 150 is 50 along and 1
  // deeper than the 40 asked for.
  EXPECT_NEAR(height_at(terrain, {150, 200}), -40 - 0.02 * 50, 1e-9);
  EXPECT_NEAR(height_at(terrain, {250, 200}), -40 - 0.02 * 150, 1e-9);
  ASSERT_TRUE(pool.walls && pool.coping);
  EXPECT_TRUE(is_closed(*pool.walls));
  EXPECT_TRUE(is_closed(*pool.coping));
  // The coping is measured along the outline, four sides of 200, while the water lies inside the
  // walls, 200 - 2 * 6 = 188 across.
  EXPECT_NEAR(pool.coping_length, 800, 1e-9);
  EXPECT_NEAR(pool.water_area, 188 * 188, 1e-6);
  // The water stands 38 deep over the floor at the near side and 38 + 3.76 at the far side of the waterline.
  const double water = 188 * 188 * (38 + 0.02 * (6 + 194) / 2);
  EXPECT_NEAR(pool.water_volume, water, water * 1e-3);
  EXPECT_GT(pool.liner_area, 188 * 188 + 4 * 194 * 40);
  EXPECT_EQ(height_field_fault(terrain), "");
}

// The ground under the outline climbs from 10 at x = 100 to 25 at x = 250. The rim takes the low
// side, as water set by a higher one would run out there. Depth counts from the rim too, so the
// floor lies at 10 - 20 = -10 and not 20 below the ground at the centre.
TEST(PondDig, RimIsTheLowestGroundAlongTheOutline) {
  Entities terrain = sloping_terrain(20, 20, 0.1);
  const PondSpec spec{.outline = square({100, 100}, 150), .depth = 20, .freeboard = 1};
  const PondResult pond = pond_dig(terrain, spec).value();
  EXPECT_NEAR(pond.rim_level, 10, 1e-9);
  EXPECT_NEAR(pond.water_level, 9, 1e-9);
  EXPECT_NEAR(height_at(terrain, {175, 175}), -10, 1e-9);
}

// Each case starts again from the good spec and spoils one part of it, so the message belongs to
// that part.
TEST(PondDig, BadPondsAreRefusedBeforeTheGroundChanges) {
  const Entities start = grid_terrain(10, 10, 20);
  const PondSpec good{.outline = square({40, 40}, 100), .depth = 20, .freeboard = 1};
  struct Case {
    PondSpec spec;
    std::string message;
  };
  std::vector<Case> cases;
  PondSpec s = good;
  s.depth = NAN;
  cases.push_back({s, "non-finite number"});
  s = good;
  // The freeboard of 1 no longer fits this depth either; the message shows that the depth is
  // judged first.
  s.depth = 0.01;
  cases.push_back({s, "degenerate geometry: the depth must be between 0 and 100 m"});
  s = good;
  // A freeboard equal to the depth would leave no water.
  s.freeboard = 20;
  cases.push_back({s, "value out of range"});
  s = good;
  s.bank_slope = 0.04;
  cases.push_back({s, "value out of range"});
  s = good;
  s.shelf = PondShelf{.depth = 12, .width = 0};
  cases.push_back({s, "degenerate geometry: the shelf must be above the floor and have a width"});
  s = good;
  // A shelf as deep as the floor is refused, as is the one without a width above.
  s.shelf = PondShelf{.depth = 20, .width = 5};
  cases.push_back({s, "degenerate geometry: the shelf must be above the floor and have a width"});
  s = good;
  s.kind = PondKind::Formal;
  // Neither part reaches 1, but together they make a slope of about 1.06.
  s.floor_slope = {0.8, 0.7};
  cases.push_back({s, "value out of range"});
  s = good;
  // The terrain is 200 wide and this square reaches x = 250.
  s.outline = square({150, 40}, 100);
  cases.push_back({s, "not allowed: the pond's outline must lie over the terrain"});
  s = good;
  s.outline = {{40, 40}, {140, 140}, {140, 40}, {40, 140}, {30, 90}};
  cases.push_back({s, "not allowed: the outline crosses the terrain's edge or itself"});
  s = good;
  // The coordinate is finite, but one this large gets the same message as a non-finite number.
  s.outline = {{40, 40}, {1e10, 40}, {40, 140}};
  cases.push_back({s, "non-finite number"});
  s = good;
  s.kind = PondKind::Formal;
  // Two walls of 6 need 12, more than the 10 there is.
  s.outline = square({40, 40}, 10);
  s.wall = 6;
  cases.push_back({s, "degenerate geometry: the outline is too narrow for the pond"});
  for (const Case& c : cases) {
    // A fresh copy for each case, so one dig can't affect the next.
    Entities terrain = start;
    EXPECT_REFUSED(pond_dig(terrain, c.spec), c.message);
    // The narrow pool fails after its dig, which the command's rollback undoes.
    if (c.message.find("too narrow") == std::string::npos) {
      EXPECT_TRUE(terrain == start) << c.message;
    }
  }
  s = good;
  // 100 m is 3937.008 inches, so 3937 just passes and 3938 does not.
  s.depth = 3937;
  EXPECT_TRUE(check_pond_spec(s));
  s.depth = 3938;
  EXPECT_FALSE(check_pond_spec(s));
}

TEST(PondDig, BankProfileAndRings) {
  PondSpec spec{.depth = 30, .bank_slope = 3};
  EXPECT_DOUBLE_EQ(pond_inset_at(spec, 10), 30);
  // Below the floor the inset stops growing: a depth of 40 is held to 30, giving 30 * 3 = 90.
  EXPECT_DOUBLE_EQ(pond_inset_at(spec, 40), 90);
  spec.bank_slope = 2;
  spec.shelf = PondShelf{.depth = 10, .width = 20};
  EXPECT_DOUBLE_EQ(pond_inset_at(spec, 10), 20);
  // At the shelf's own depth the inset is still its outer edge, 10 * 2 = 20. Just below, the width
  // is added: 20 + 20 + 0.5 * 2 = 41.
  EXPECT_DOUBLE_EQ(pond_inset_at(spec, 10.5), 41);

  const PlanRing ccw{{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  const PlanRing cw{{0, 0}, {0, 1}, {1, 1}, {1, 0}};
  const PlanRing other{{5, 5}, {6, 5}, {6, 6}, {5, 6}};
  EXPECT_EQ(largest_ring(std::vector{ccw, cw}), ccw);
  // Both rings have an area of 1 and the later one wins the tie. The clockwise ring above also
  // came later but lost, so winding counts as well as size.
  EXPECT_EQ(largest_ring(std::vector{ccw, other}), other);
  EXPECT_FALSE(largest_ring({}));

  const TerrainMesh flat = flat_ring_mesh(ccw, 3).value();
  EXPECT_EQ(flat.points.size(), 4);
  EXPECT_EQ(flat.triangles.size(), 2);
  EXPECT_TRUE(std::ranges::all_of(flat.points, [](const Vec3& p) { return p.z == 3; }));
}

}  // namespace
}  // namespace qm
