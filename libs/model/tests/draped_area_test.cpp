#include "model/terrain/draped_area.h"

#include <cmath>

#include <gmock/gmock.h>

#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

using testing::ElementsAre;

/// A square terrain of two triangles, sloping up along x by 1 in 10.
TerrainMesh sloping_square(double side) {
  TerrainMesh mesh = terrain_from_grid(side, side, side).value();
  for (Vec3& p : mesh.points) p.z = p.x / 10;
  return mesh;
}

TEST(PlanOutline, CleansAndWindsItsPoints) {
  const std::vector<Vec2> closed{{0, 0}, {0, 0.0005}, {10, 0}, {10, 10}, {0, 10}, {0, 0}};
  EXPECT_THAT(plan_outline(closed, true).value(), ElementsAre(Vec2{0, 0}, Vec2{10, 0}, Vec2{10, 10}, Vec2{0, 10}));
  EXPECT_THAT(plan_outline(closed, false).value(), ElementsAre(Vec2{0, 10}, Vec2{10, 10}, Vec2{10, 0}, Vec2{0, 0}));
  EXPECT_EQ(plan_outline(std::vector<Vec2>{{0, 0}, {1, 1}, {2, 2}}, true).error().message(),
            "degenerate geometry: the outline has no area in plan");
  EXPECT_EQ(plan_outline(std::vector<Vec2>(10'001, Vec2{0, 0}), true).error().message(),
            "limit exceeded: outline points");
  EXPECT_EQ(plan_outline(std::vector<Vec2>{{0, 0}, {NAN, 1}, {2, 0}}, true).error().message(), "non-finite number");
}

TEST(AreaOnTerrain, FollowsTheTerrainsTrianglesAtItsOffset) {
  const TerrainMesh terrain = sloping_square(100);
  const FaceAttrs paved{.front_material = MaterialId{3}};
  const std::vector<Vec2> outline{{10, 10}, {90, 10}, {90, 90}, {10, 90}};
  const TerrainMesh area = area_on_terrain(terrain, outline, {}, 2, paved).value();
  EXPECT_GT(area.triangles.size(), 2);  // cut along the terrain's diagonal
  EXPECT_NEAR(mesh_plan_area(area), 80 * 80, 1e-6);
  for (const Vec3& p : area.points) EXPECT_NEAR(p.z, p.x / 10 + 2, 1e-9);
  for (std::size_t t = 0; t < area.triangles.size(); ++t) EXPECT_EQ(terrain_triangle_attrs(area, t), paved);

  const std::vector<PlanRing> holes{{{40, 40}, {60, 40}, {60, 60}, {40, 60}}, {{1, 1}, {2, 2}}};
  const TerrainMesh holed = area_on_terrain(terrain, outline, holes, 0, {}).value();
  EXPECT_NEAR(mesh_plan_area(holed), 80 * 80 - 20 * 20, 1e-6);
  EXPECT_FALSE(locate_on_terrain(holed, {50, 50}));
}

TEST(AreaOnTerrain, MustLieOverTheTerrain) {
  const TerrainMesh terrain = sloping_square(100);
  const std::vector<Vec2> edge{{0, 0}, {100, 0}, {100, 100}, {0, 100}};
  EXPECT_TRUE(area_on_terrain(terrain, edge, {}, 0, {}));
  const std::vector<Vec2> half_out{{50, 50}, {150, 50}, {150, 90}, {50, 90}};
  EXPECT_EQ(area_on_terrain(terrain, half_out, {}, 0, {}).error().message(),
            "not allowed: the area must lie entirely over the terrain");
  EXPECT_EQ(area_on_terrain(terrain, edge, {}, NAN, {}).error().message(), "non-finite number");
}

}  // namespace
}  // namespace qm
