#include "model/garden/hardscape/retaining_wall.h"

#include <limits>

#include <gtest/gtest.h>

namespace qm {
namespace {

/// One plane z = gy · y over the square from (0, 0) to (100, 100).
TerrainMesh plane(double gy) {
  const std::vector<Vec3> points{{0, 0, 0}, {100, 0, 0}, {100, 100, 100 * gy}, {0, 100, 100 * gy}};
  const std::vector<TriangleIndices> triangles{{0, 1, 2}, {0, 2, 3}};
  return terrain_mesh_from_points(points, triangles).value();
}

PlanPath line(Vec2 from, Vec2 to) { return plan_polyline(std::vector{from, to}).value(); }

std::vector<double> stations_of(const PlanPath& path) {
  return path_stations(path, 0, path.stations.back(), {}, 5).value();
}

TEST(RetainingWall, HoldsBackTheHigherSide) {
  const TerrainMesh slope = plane(0.1);
  const TerrainIndex terrain(slope);
  const PlanPath east = line({10, 50}, {90, 50});
  const PlanPath west = line({90, 50}, {10, 50});
  EXPECT_EQ(retained_side(east, stations_of(east), terrain, 2), WallSide::Left);
  EXPECT_EQ(retained_side(west, stations_of(west), terrain, 2), WallSide::Right);

  const TerrainMesh level = plane(0);
  EXPECT_EQ(retained_side(west, stations_of(west), TerrainIndex(level), 2), WallSide::Left);
  // Off the terrain on both sides the choice is the left.
  const PlanPath far = line({10, 500}, {90, 500});
  EXPECT_EQ(retained_side(far, stations_of(far), terrain, 2), WallSide::Left);
}

TEST(RetainingWall, LevelIsTheHighestGroundOverTheBandBehind) {
  const TerrainMesh slope = plane(0.1);
  const TerrainIndex terrain(slope);
  const PlanPath east = line({10, 50}, {90, 50});
  // The band's far edge lies 2 + 20 to the left, at y = 72.
  EXPECT_NEAR(wall_level_from_terrain(east, stations_of(east), terrain, 2, 20, WallSide::Left), 7.2, 1e-9);
  // Behind on the right, the highest ground is at the wall's back face, y = 48.
  EXPECT_NEAR(wall_level_from_terrain(east, stations_of(east), terrain, 2, 20, WallSide::Right), 4.8, 1e-9);
  // Of a band that runs past the terrain's edge, only the line at the back face lies on it.
  EXPECT_NEAR(wall_level_from_terrain(east, stations_of(east), terrain, 2, 200, WallSide::Left), 5.2, 1e-9);
  const PlanPath far = line({10, 500}, {90, 500});
  EXPECT_EQ(wall_level_from_terrain(far, stations_of(far), terrain, 2, 20, WallSide::Left),
            std::numeric_limits<double>::lowest());
  EXPECT_FALSE(mean_height(offset_line_heights(far, stations_of(far), terrain, 0)));
}

TEST(RetainingWall, StandsOnTheGroundInFrontWithItsFooting) {
  const TerrainMesh flat = plane(0);
  const PlanPath east = line({10, 50}, {90, 50});
  const std::vector<double> stations = stations_of(east);
  const WallProfile wall = retaining_wall_profile(east, stations, TerrainIndex(flat), WallSide::Left, 2, 10, 12, 0);
  ASSERT_EQ(wall.sections.size(), stations.size());
  for (const WallSection& section : wall.sections) {
    EXPECT_EQ(section.bottom, -12);
    EXPECT_EQ(section.top_before, 10);
    EXPECT_EQ(section.top_after, 10);
  }
  EXPECT_NEAR(wall.face_area, 80 * 10, 1e-9);
  EXPECT_NEAR(wall.max_height, 10, 1e-12);

  // Without a footing the foot still lies 50 mm below the top; off the terrain the ground counts at the retained level.
  const WallProfile shallow = retaining_wall_profile(east, stations, TerrainIndex(flat), WallSide::Left, 2, 1, 0, 0);
  EXPECT_NEAR(shallow.sections.front().bottom, 1 - 1.968503937007874, 1e-12);
  const PlanPath far = line({10, 500}, {90, 500});
  const WallProfile loose =
      retaining_wall_profile(far, stations_of(far), TerrainIndex(flat), WallSide::Left, 2, 10, 12, 9);
  EXPECT_NEAR(loose.max_height, 1, 1e-12);
  EXPECT_NEAR(loose.sections.front().bottom, 9 - 12, 1e-12);
}

TEST(RetainingWall, FollowsTheFallOfTheGroundInFront) {
  // Ground falling along the wall: z = -x / 10 in front, so the exposed height grows from 1 to 9.
  const std::vector<Vec3> points{{0, 0, 0}, {100, 0, -10}, {100, 100, -10}, {0, 100, 0}};
  const std::vector<TriangleIndices> triangles{{0, 1, 2}, {0, 2, 3}};
  const TerrainMesh falling = terrain_mesh_from_points(points, triangles).value();
  const PlanPath east = line({10, 50}, {90, 50});
  const WallProfile wall =
      retaining_wall_profile(east, stations_of(east), TerrainIndex(falling), WallSide::Left, 2, 0, 0, 0);
  EXPECT_NEAR(wall.max_height, 9, 1e-9);
  EXPECT_NEAR(wall.face_area, 80 * (1 + 9) / 2.0, 1e-9);
}

}  // namespace
}  // namespace qm
