#include "model/terrain/draped_area.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "model/core/entities.h"
#include "model/garden/hardscape/slab.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/expectations.h"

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
  EXPECT_EQ(area.triangles.size(), 2);  // the square cut along the terrain's diagonal: one triangle on each side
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

/// The plan length of the sides that only one triangle of the mesh uses: the rim, with a crack counted twice.
double rim_length(const TerrainMesh& mesh) {
  std::map<std::pair<std::uint32_t, std::uint32_t>, int> uses;
  for (const TriangleIndices& t : mesh.triangles) {
    for (std::size_t k = 0; k < 3; ++k) ++uses[std::minmax(t[k], t[(k + 1) % 3])];
  }
  double length = 0;
  for (const auto& [side, count] : uses) {
    const Vec3 a = mesh.points[side.first], b = mesh.points[side.second];
    if (count == 1) length += std::hypot(b.x - a.x, b.y - a.y);
  }
  return length;
}

TEST(AreaOnTerrain, LaysOneFaceOnEachTerrainTriangleItCovers) {
  // The terrain's own square, with forty points along each side: its triangulation is a fan of thin triangles, but
  // each of the 200 terrain triangles is covered whole and becomes one face.
  TerrainMesh terrain = terrain_from_grid(100, 100, 10).value();
  for (Vec3& p : terrain.points) p.z = p.x / 10 + p.y * p.y / 1000;
  std::vector<Vec2> outline;
  for (int i = 0; i < 160; ++i) {
    const double s = 2.5 * (i % 40);
    const Vec2 side[] = {{s, 0}, {100, s}, {100 - s, 100}, {0, 100 - s}};
    outline.push_back(side[i / 40]);
  }
  const TerrainMesh area = area_on_terrain(terrain, outline, {}, 1, {}).value();
  EXPECT_EQ(area.triangles.size(), 200);
  EXPECT_NEAR(mesh_plan_area(area), 100 * 100, 1e-6);
  EXPECT_NEAR(rim_length(area), 400, 1e-9);
  for (const Vec3& p : area.points) EXPECT_NEAR(p.z, p.x / 10 + p.y * p.y / 1000 + 1, 1e-9);
}

TEST(AreaOnTerrain, AnInnerCornerAndAHoleLeaveNoCrackBetweenFaces) {
  // An L whose inner corner and a hole lie inside terrain triangles, beside triangles covered whole: the faces meet
  // side to side, so the only rim is the outline and the hole.
  const TerrainMesh terrain = terrain_from_grid(100, 100, 10).value();
  const std::vector<Vec2> outline{{3, 3}, {97, 3}, {97, 47}, {47, 47}, {47, 97}, {3, 97}};
  const std::vector<PlanRing> holes{{{21, 21}, {21, 28}, {28, 28}, {28, 21}}};
  const TerrainMesh area = area_on_terrain(terrain, outline, holes, 0, {}).value();
  const double outer = 2 * (94 + 94);
  EXPECT_NEAR(mesh_plan_area(area), 94 * 44 + 44 * 50 - 49, 1e-6);
  EXPECT_NEAR(rim_length(area), outer + 4 * 7, 1e-6);
  EXPECT_FALSE(locate_on_terrain(area, {24, 24}));
  EXPECT_LT(area.triangles.size(), 2 * 200);
}

/// The faces an area makes in a container, and the plan length of the edges that one face alone uses.
struct AreaFaces {
  std::size_t faces = 0;
  std::size_t holes = 0;
  std::size_t up = 0;
  std::size_t down = 0;
  double rim = 0;
  /// The vertices off the rim that are no corner of a square of 10.
  std::size_t inner_off_grid = 0;
};

AreaFaces area_faces(const TerrainMesh& mesh) {
  Entities entities;
  EXPECT_EQ(refusal_text(import_terrain_geometry(entities, mesh)), "");
  AreaFaces made;
  for (const auto& [id, face] : entities.faces) {
    ++made.faces;
    made.holes += face.inner.size();
    made.up += face.plane.normal.z > 0.5;
    made.down += face.plane.normal.z < -0.5;
  }
  std::set<VertexId> on_rim;
  for (const auto& [id, edge] : entities.edges) {
    if (edge.faces.size() != 1) continue;
    const Vec3 a = entities.vertices.at(edge.v[0]).position, b = entities.vertices.at(edge.v[1]).position;
    made.rim += std::hypot(b.x - a.x, b.y - a.y);
    on_rim.insert(edge.v.begin(), edge.v.end());
  }
  for (const auto& [id, vertex] : entities.vertices) {
    const auto off_grid = [](double v) { return std::abs(v / 10 - std::round(v / 10)) > 1e-9; };
    if (!on_rim.contains(id) && (off_grid(vertex.position.x) || off_grid(vertex.position.y))) ++made.inner_off_grid;
  }
  return made;
}

/// A terrain of 10 by 10 squares of side 10, each cut from its lower left corner to its upper right, whose triangles
/// all lie in planes of their own.
TerrainMesh curved_grid() {
  TerrainMesh terrain = terrain_from_grid(100, 100, 10).value();
  for (Vec3& p : terrain.points) p.z = p.x / 10 + p.y * p.y / 1000;
  return terrain;
}

TEST(AreaOnTerrain, IsOneFaceForEachTerrainTriangleUnderItWithItsHoleInside) {
  // An L that leaves out the squares beyond x 46 and y 44, and so 25 squares whole, and meets both triangles of each
  // of the other 75; its inner corner lies inside a terrain triangle, and its hole inside the lower triangle of the
  // square at (20, 10).
  const TerrainMesh terrain = curved_grid();
  const std::vector<Vec2> outline{{3, 3}, {97, 3}, {97, 44}, {46, 44}, {46, 97}, {3, 97}};
  const std::vector<PlanRing> holes{{{26, 11}, {26, 14}, {29, 14}, {29, 11}}};
  const TerrainMesh area = area_on_terrain(terrain, outline, holes, 1, {}).value();
  EXPECT_NEAR(mesh_plan_area(area), 94 * 41 + 43 * 53 - 9, 1e-6);
  const TerrainIndex ground(terrain);
  for (const Vec3& p : area.points) EXPECT_NEAR(p.z, ground.height(p.xy())->second + 1, 1e-9);
  const double outer = 94 + 41 + 51 + 53 + 43 + 94;
  EXPECT_NEAR(rim_length(area), outer + 12, 1e-6);
  const AreaFaces faces = area_faces(area);
  EXPECT_EQ(faces.faces, 150);
  EXPECT_EQ(faces.up, 150);
  EXPECT_EQ(faces.holes, 1);
  EXPECT_NEAR(faces.rim, outer + 12, 1e-6);
  EXPECT_EQ(faces.inner_off_grid, 0);  // where the faces meet, only the terrain's points are corners

  // Given a thickness, the underside has a face under each of the top's.
  const AreaFaces slab = area_faces(slab_from_surface(area, 2).value());
  EXPECT_EQ(slab.up, 150);
  EXPECT_EQ(slab.down, 150);
  EXPECT_EQ(slab.holes, 2);
  EXPECT_NEAR(slab.rim, 0, 1e-9);
}

TEST(AreaOnTerrain, APieceThatFallsApartOverATerrainTriangleIsAFaceForEachPart) {
  // An arch on a square of two triangles: in the lower one, below the diagonal, the foot of its left leg lies apart
  // from its right leg and the end of its top; in the upper one, its left leg and top are one piece.
  const TerrainMesh terrain = sloping_square(100);
  const std::vector<Vec2> arch{{10, 10}, {20, 10}, {20, 80}, {80, 80}, {80, 10}, {90, 10}, {90, 90}, {10, 90}};
  const TerrainMesh area = area_on_terrain(terrain, arch, {}, 0, {}).value();
  const AreaFaces faces = area_faces(area);
  EXPECT_EQ(faces.faces, 3);
  EXPECT_EQ(faces.holes, 0);
  EXPECT_NEAR(faces.rim, 10 + 70 + 60 + 70 + 10 + 80 + 80 + 80, 1e-6);
}

TEST(AreaOnTerrain, ATerrainCornerThatTheOutlineMissesByAHairLeavesNoCrack) {
  // The outline's top runs a hundred thousandth below the terrain's top row, beyond the merge: the triangles whose
  // corner lies there are clipped as their neighbours are, so the faces still meet side to side.
  const TerrainMesh terrain = terrain_from_grid(100, 100, 10).value();
  const double top = 100 - 1e-5;
  const TerrainMesh area =
      area_on_terrain(terrain, std::vector<Vec2>{{0, 0}, {100, 0}, {100, top}, {0, top}}, {}, 0, {}).value();
  EXPECT_NEAR(rim_length(area), 200 + 2 * top, 1e-6);
  EXPECT_NEAR(area_faces(area).rim, 200 + 2 * top, 1e-6);
  for (const Vec3& p : area.points) EXPECT_LE(p.y, top + 1e-9);
}

TEST(AreaOnTerrain, AnOutlinesPointsInAStraightLineAreCornersOfTheFacesBesideThem) {
  // Three points of the outline in a line, with the outline bulging out between the first two, where the outline's
  // triangles run a side from the first to the third (the corner of a garden's path): the pieces beside that side must
  // have the middle point as the pieces beyond it do, or the area would have a crack there.
  const TerrainMesh terrain = terrain_from_grid(1000, 1000, 1000).value();
  const double x = 358.27165513526734;
  const std::vector<Vec2> outline{
      {x, 913.04691288414904}, {353.16668157502409, 773.38294016094665}, {x, 764.98394641350581},
      {x, 720.47637907538831}, {374.01181037031756, 905.51574868480054}, {442.62558221817017, 949.91845643426495}};
  const TerrainMesh area = area_on_terrain(terrain, outline, {}, 0, {}).value();
  double perimeter = 0;
  for (std::size_t k = 0; k < outline.size(); ++k) perimeter += distance(outline[k], outline[(k + 1) % outline.size()]);
  EXPECT_NEAR(rim_length(area), perimeter, 1e-6);
  EXPECT_NEAR(area_faces(area).rim, perimeter, 1e-6);
}

}  // namespace
}  // namespace qm
