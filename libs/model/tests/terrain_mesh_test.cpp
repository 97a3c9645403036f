/*
 * Checks the triangle mesh behind terrains: how triangles are added, oriented, measured and turned
 * into faces and edges, how points and heights are looked up through grids, and how refining and
 * height edits change it. Small meshes have results that can be worked out by hand. Side uses, the
 * plan point grid and the import in runs are instead compared with a slower or simpler way to the
 * same answer. Triangles name points by index, and attributes and face ids lie in lists parallel
 * to the triangles, so many tests check that order and list lengths survive an operation.
 */
#include "model/terrain/terrain_mesh.h"

#include <cmath>
#include <ranges>

#include <gmock/gmock.h>

#include "model/edit/import.h"
#include "model/terrain/height_edits.h"
#include "model/terrain/mesh_refinement.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/tests/expectations.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::Pair;

/// A unit square of two triangles sharing the side (0, 2), at the given heights.
TerrainMesh unit_square(double z0 = 0, double z1 = 0, double z2 = 0, double z3 = 0) {
  // Both triangles run counterclockwise in plan and pass the side (0, 2) in opposite directions.
  // Tests below rely on this point and triangle order for their expected indices.
  TerrainMesh mesh;
  mesh.points = {{0, 0, z0}, {1, 0, z1}, {1, 1, z2}, {0, 1, z3}};
  add_terrain_triangle(mesh, {0, 1, 2}).value();
  add_terrain_triangle(mesh, {0, 2, 3}).value();
  return mesh;
}

TEST(TerrainMesh, RefusesTheTriangleBeyondItsLimitAndKeepsItsListsInStep) {
  TerrainMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  // The same triangle serves each time, since the limit counts entries and a duplicate is accepted
  // like another triangle.
  for (std::size_t i = 0; i < kMaxTerrainTriangles; ++i) ASSERT_OK(add_terrain_triangle(mesh, {0, 1, 2}));
  EXPECT_REFUSED(add_terrain_triangle(mesh, {0, 1, 2}), "limit exceeded: terrain triangles");
  // The refused call must not have grown one list before failing: an extra attribute or face id
  // would shift what later triangles are paired with.
  EXPECT_EQ(mesh.triangles.size(), kMaxTerrainTriangles);
  EXPECT_EQ(mesh.triangle_attrs.size(), kMaxTerrainTriangles);
  EXPECT_EQ(mesh.triangle_faces.size(), kMaxTerrainTriangles);
}

TEST(TerrainMesh, HardensOnlyTheBorderAndKeepsWhatElseTheBorderHad) {
  TerrainMesh mesh = unit_square();
  // Sides are stored with the lower point index first. The hidden flag is there to show that
  // hardening clears soft and smooth without replacing the whole entry.
  mesh.edge_attrs[{0, 1}] = {.soft = true, .smooth = true, .hidden = true};
  EXPECT_EQ(terrain_edge_attrs(mesh, 3, 0), terrain_edge_attrs(mesh, 0, 3));
  EXPECT_EQ(terrain_edge_attrs(mesh, 0, 3), kTerrainEdgeDefault);
  harden_terrain_border(mesh);
  // These four sides have one triangle each. The diagonal (0, 2) has two, so it is no border and
  // must keep the default.
  for (const auto& [a, b] : {TerrainPair{0, 1}, TerrainPair{1, 2}, TerrainPair{2, 3}, TerrainPair{0, 3}}) {
    EXPECT_FALSE(terrain_edge_attrs(mesh, a, b).soft || terrain_edge_attrs(mesh, a, b).smooth);
  }
  EXPECT_TRUE(terrain_edge_attrs(mesh, 0, 1).hidden);
  EXPECT_EQ(terrain_edge_attrs(mesh, 2, 0), kTerrainEdgeDefault);
}

TEST(TerrainMesh, OrientingTurnsClockwiseTrianglesAndDropsThoseWithoutPlanAreaWithTheirAttributes) {
  TerrainMesh mesh;
  // Point 3 is on the plan line through points 0 and 1 despite its height of 5, and point 4 is
  // straight above point 0, so triangles with these corners can have an area in space and none in
  // plan.
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 5}, {0, 0, 9}};
  const FaceAttrs painted{.front_material = MaterialId{3}};
  add_terrain_triangle(mesh, {0, 1, 3}, {}, FaceId{1}).value();       // on one plan line
  add_terrain_triangle(mesh, {0, 2, 1}, painted, FaceId{2}).value();  // clockwise
  // Adding takes an index past the five points without complaint; orienting is the step that drops
  // such a triangle.
  add_terrain_triangle(mesh, {0, 1, 5}, {}, FaceId{3}).value();       // a corner out of range
  add_terrain_triangle(mesh, {0, 1, 4}, {}, FaceId{4}).value();       // vertical
  add_terrain_triangle(mesh, {1, 2, 0}, {}, FaceId{5}).value();
  orient_terrain_triangles(mesh);
  // {0, 2, 1} comes back as {0, 1, 2}, and the survivors keep their relative order. Face ids 2 and
  // 5 and the paint must have moved down with them.
  EXPECT_THAT(mesh.triangles, ElementsAre(TriangleIndices{0, 1, 2}, TriangleIndices{1, 2, 0}));
  EXPECT_THAT(mesh.triangle_faces, ElementsAre(FaceId{2}, FaceId{5}));
  EXPECT_EQ(mesh.triangle_attrs[0], painted);
}

TEST(TerrainMesh, NeighboursAreWhatTheSideMapHoldsForEachSideInTurn) {
  // The map's value is the triangle across a side, and -1 means there is none to give. A side that
  // is absent from the map gives the same empty answer.
  const TerrainSideMap sides{{terrain_pair_key(terrain_pair(4, 7)), 12}, {terrain_pair_key(terrain_pair(9, 7)), -1}};
  const TriangleIndices triangle{7, 4, 9};
  // Side by side: (7, 4) is looked up as (4, 7) and gives 12, (4, 9) is not in the map, and (9, 7)
  // holds -1.
  EXPECT_THAT(triangle_neighbours(triangle, sides), testing::ElementsAre(12u, std::nullopt, std::nullopt));
  // The last two arguments choose a range of sides, the end excluded, so 2 and 3 ask for the third
  // side alone.
  EXPECT_THAT(triangle_neighbours(triangle, sides, 2, 3), testing::ElementsAre(std::nullopt));
  EXPECT_THAT(triangle_neighbours({4, 9, 7}, sides, 2), testing::ElementsAre(12u));
}

TEST(TerrainMesh, MeasuresPlanAndSlopeAreas) {
  EXPECT_DOUBLE_EQ(mesh_plan_area(unit_square(0, 4, 7, 1)), 1);
  // These heights make the plane z = x, which stretches the unit plan area by sqrt(1 + 1).
  EXPECT_NEAR(mesh_surface_area(unit_square(0, 1, 1, 0)), std::sqrt(2), 1e-12);
  EXPECT_EQ(mesh_plan_area(TerrainMesh{}), 0);
}

TEST(TerrainMesh, GeometryListsEachSideOnceInTheOrderOfFirstUse) {
  const IndexedMesh geometry = terrain_geometry(unit_square());
  ASSERT_EQ(geometry.faces.size(), 2);
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
  for (const IndexedEdge& edge : geometry.edges) sides.emplace_back(edge.a, edge.b);
  // The first triangle brings (0, 1), (1, 2) and (0, 2). The second meets (0, 2) again and adds
  // only (2, 3) and (0, 3).
  EXPECT_THAT(sides, ElementsAre(Pair(0, 1), Pair(1, 2), Pair(0, 2), Pair(2, 3), Pair(0, 3)));

  // Round the hub of a fan, too, with a stored side among its many.
  TerrainMesh fan;
  fan.points.push_back({0, 0, 0});
  // The 101 rim points span 3 radians, less than a full turn, so the fan stays open and its first
  // and last spokes are border sides.
  for (int k = 0; k <= 100; ++k) fan.points.push_back({std::cos(k * 0.03), std::sin(k * 0.03), 0});
  for (std::uint32_t k = 1; k <= 100; ++k) add_terrain_triangle(fan, {0, k, k + 1}).value();
  fan.edge_attrs[{0, 50}] = {.hidden = true};
  std::vector<std::pair<std::uint32_t, std::uint32_t>> expected{{0, 1}};
  // Triangle k shares the spoke (0, k) with the one before it, so it adds its rim side and then
  // the next spoke: 1 + 2 * 100 sides in all.
  for (std::uint32_t k = 1; k <= 100; ++k) expected.insert(expected.end(), {{k, k + 1}, {0, k + 1}});
  sides.clear();
  for (const IndexedEdge& edge : terrain_geometry(fan).edges) {
    sides.emplace_back(edge.a, edge.b);
    EXPECT_EQ(edge.attrs.hidden, edge.a == 0 && edge.b == 50);
  }
  EXPECT_EQ(sides, expected);
}

TEST(TerrainMesh, SideUsesComeBySideAndEachSidesUsesInTriangleOrder) {
  // A fan of 40 triangles around point 0, whose uses outnumber a point's usual few, a grid, and a triangle whose corner
  // is no point of the mesh.
  TerrainMesh fan;
  fan.points.push_back({0, 0, 0});
  for (int i = 0; i <= 40; ++i) fan.points.push_back({std::cos(0.1 * i), std::sin(0.1 * i), 0});
  for (std::uint32_t i = 1; i <= 40; ++i) add_terrain_triangle(fan, {0, i, i + 1}).value();
  TerrainMesh beyond = unit_square();
  // Pushed straight onto the list, with index 9 in a mesh of four points: side uses must come from
  // the indices alone, without reading a point.
  beyond.triangles.push_back({3, 9, 1});
  for (const TerrainMesh& mesh : {fan, terrain_from_grid(50, 30, 10).value(), beyond}) {
    std::vector<SideUse> expected;
    for (std::uint64_t k = 0; k < mesh.triangles.size(); ++k) {
      const auto [a, b, c] = mesh.triangles[k];
      for (const auto& [side, j] :
           {std::pair(terrain_pair(a, b), 0), {terrain_pair(b, c), 1}, {terrain_pair(a, c), 2}}) {
        // The key packs the lower index above the higher one, and the order is three times the
        // triangle plus the side. In the unit square, side (2, 3) of triangle 1 has the key 2 <<
        // 32 | 3 and the order 3 * 1 + 1 = 4.
        expected.push_back({(std::uint64_t{side.first} << 32) | side.second, 3 * k + static_cast<std::uint64_t>(j)});
      }
    }
    // Equal keys come together and, within one key, the earliest use comes first; the search for
    // first uses below depends on both.
    std::ranges::sort(expected, {}, [](const SideUse& use) { return std::pair(use.key, use.order); });
    EXPECT_EQ(sorted_side_uses(mesh), expected);

    // The geometry's lines are the sides in the order of first use.
    std::vector<std::pair<std::uint64_t, std::uint64_t>> firsts;
    for (std::size_t i = 0; i < expected.size(); ++i) {
      if (i == 0 || expected[i - 1].key != expected[i].key) firsts.emplace_back(expected[i].order, expected[i].key);
    }
    // Sorting by order brings the sides back from key order to the order in which the triangles
    // first name them. No two uses share an order, so the key does not decide anything here.
    std::ranges::sort(firsts);
    std::vector<std::uint64_t> lines;
    for (const IndexedEdge& edge : terrain_geometry(mesh).edges) {
      lines.push_back((std::uint64_t{edge.a} << 32) | edge.b);
    }
    EXPECT_THAT(lines, testing::ElementsAreArray(firsts | std::views::values));
  }
}

TEST(TerrainMesh, GeometryGivesEachSideWhatIsStoredForItAndTheDefaultElse) {
  TerrainMesh mesh = unit_square();
  mesh.edge_attrs[{0, 2}] = {.hidden = true};
  mesh.edge_attrs[{0, 3}] = {.soft = false, .smooth = true};
  // An entry without a triangle must not produce a line, so the stored attributes may only be
  // looked up for sides in use, not listed.
  mesh.edge_attrs[{1, 3}] = {.soft = false};  // no triangle uses it
  std::vector<std::pair<std::uint32_t, std::uint32_t>> sides;
  std::vector<EdgeAttrs> attrs;
  for (const IndexedEdge& edge : terrain_geometry(mesh).edges) {
    sides.emplace_back(edge.a, edge.b);
    attrs.push_back(edge.attrs);
  }
  EXPECT_THAT(sides, ElementsAre(Pair(0, 1), Pair(1, 2), Pair(0, 2), Pair(2, 3), Pair(0, 3)));
  EXPECT_THAT(attrs, ElementsAre(kTerrainEdgeDefault, kTerrainEdgeDefault, EdgeAttrs{.hidden = true},
                                 kTerrainEdgeDefault, EdgeAttrs{.soft = false, .smooth = true}));
}

TEST(TerrainMesh, ImportingTheGeometryRunByRunBuildsWhatTheWholeImportBuilds) {
  // More triangles than one run holds, some painted and some sides stored, onto nothing and onto an edge it crosses.
  TerrainMesh mesh = terrain_from_grid(1000, 500, 10).value();
  // Paint on every seventh triangle and uneven heights make neighbouring faces differ, so a
  // triangle put in the wrong place or given another's attributes shows up in the comparison.
  for (std::size_t k = 0; k < mesh.triangles.size(); k += 7) mesh.triangle_attrs[k].front_material = MaterialId{3};
  for (std::size_t i = 0; i < mesh.points.size(); ++i) mesh.points[i].z = std::sin(0.1 * static_cast<double>(i));
  mesh.edge_attrs[{0, 1}].hidden = true;
  Entities crossed;
  insert_vertex(crossed, {15, -5, 0});
  // VertexId{1} is the vertex inserted just before, the first in these entities.
  ASSERT_OK(add_edge_between(crossed, VertexId{1}, insert_vertex(crossed, {15, 5, 0})));
  for (const Entities& start : {Entities{}, crossed}) {
    Entities whole = start;
    Entities in_runs = start;
    ASSERT_OK(import_indexed_mesh(whole, terrain_geometry(mesh)));
    ASSERT_OK(import_terrain_geometry(in_runs, mesh));
    EXPECT_TRUE(in_runs == whole);
  }

  // The index is one past the last point, and the triangle comes after more than a full run of
  // good ones. The import in runs must report the same error as the whole import and still leave
  // nothing of the earlier triangles behind.
  mesh.triangles.push_back({0, 1, static_cast<std::uint32_t>(mesh.points.size())});
  Entities whole, in_runs;
  EXPECT_EQ(import_terrain_geometry(in_runs, mesh).error(), import_indexed_mesh(whole, terrain_geometry(mesh)).error());
  EXPECT_TRUE(in_runs.empty());
}

TEST(TerrainMesh, PlanPointGridMergesWithinItsCellAcrossCellBorders) {
  std::vector<Vec3> points;
  PlanPointGrid grid(0.001);
  EXPECT_EQ(grid.find_or_add(points, {0.0005, 0, 0}).value(), 0);
  EXPECT_EQ(grid.find_or_add(points, {0.0014, 0, 3}).value(), 0);  // 0.0009 away, in the next cell
  // Heights play no part: z of 3 and of -7 both merge into the point at z = 0.
  EXPECT_EQ(grid.find_or_add(points, {0.0005, 0, -7}).value(), 0);
  // 0.0011 from the filed point, so it is new. The point at 0.0014 is only 0.0002 away but was
  // merged and not filed, so it draws nothing in; merging does not chain.
  EXPECT_EQ(grid.find_or_add(points, {0.0016, 0, 0}).value(), 1);
  EXPECT_EQ(points.size(), 2);
}

TEST(TerrainMesh, PlanPointGridAnswersTheFirstNearPointRowByRowAsItGrows) {
  // Many points crowded into a few hundred cells, so that most merge and some lie near several filed points: the grid
  // must give what a plain walk over the nine cells, row by row and each in filing order, gives.
  constexpr double kCell = 0.01;
  std::vector<Vec3> points, expected_points;
  std::vector<std::pair<PlanCell, std::uint32_t>> filed;
  const auto expected = [&](const Vec3& p) -> std::uint32_t {
    const PlanCell at = plan_cell({p.x, p.y}, kCell);
    // A point within one cell width lies at most one cell away in each direction, so nine cells
    // suffice. The loop order matters, because the first match wins even when a later one is
    // nearer.
    for (std::int64_t dy = -1; dy <= 1; ++dy) {
      for (std::int64_t dx = -1; dx <= 1; ++dx) {
        for (const auto& [cell, index] : filed) {
          const Vec3& q = expected_points[index];
          if (cell == PlanCell{at.first + dx, at.second + dy} && std::hypot(q.x - p.x, q.y - p.y) <= kCell) {
            return index;
          }
        }
      }
    }
    // Only a point that matched nothing is filed, under its own cell. The separate list lets the
    // indices and the final points be compared with the grid's own.
    expected_points.push_back(p);
    filed.emplace_back(at, static_cast<std::uint32_t>(expected_points.size() - 1));
    return filed.back().second;
  };
  PlanPointGrid grid(kCell);
  std::uint64_t state = 12345;
  const auto next = [&] {
    // Unsigned overflow wraps, so the sequence is the same on every platform. The upper 53 bits
    // fill a double exactly and give a value from 0 up to but not including 1.
    state = state * 6364136223846793005ULL + 1442695040888963407ULL;
    return static_cast<double>(state >> 11) / static_cast<double>(1ULL << 53);
  };
  for (int i = 0; i < 4000; ++i) {
    // x runs from -0.15 to 0.15 so that cells with negative numbers are covered too; an index
    // rounded towards zero would put both sides of 0 in one cell.
    const Vec3 p{next() * 0.3 - 0.15, next() * 0.2, next()};
    ASSERT_EQ(grid.find_or_add(points, p).value(), expected(p)) << "point " << i;
  }
  EXPECT_EQ(points, expected_points);
  // Guards the test itself: with 4000 points tried, these bounds make sure that many were filed
  // and that at least half merged.
  EXPECT_GT(points.size(), 200);
  EXPECT_LT(points.size(), 2000);
}

TEST(TerrainIndex, GivesTheHighestSurfaceWithinItsToleranceAndNothingElsewhere) {
  // These heights make the plane z = 2x, so (0.75, 0.75) must give 1.5.
  TerrainMesh mesh = unit_square(0, 2, 2, 0);
  // A second surface over the lower left half, 10 higher.
  mesh.points.insert(mesh.points.end(), {{0, 0, 10}, {1, 0, 10}, {0, 1, 10}});
  add_terrain_triangle(mesh, {4, 5, 6}).value();
  const TerrainIndex index(mesh);
  const struct {
    Vec2 at;
    std::optional<double> height;
  } cases[] = {
      {{0.75, 0.75}, 1.5},
      {{0.5, 0.5}, 10},
      {{1, 1}, 2},
      {{1 + 1e-12, 0.9}, 2},
      {{1 + 1e-6, 0.9}, std::nullopt},
      {{NAN, 0.5}, std::nullopt},
      {{0.5, INFINITY}, std::nullopt},
  };
  // (0.5, 0.5) is on the rim of the upper surface and still gets 10. Past the side x = 1, an
  // overshoot of 1e-12 is accepted and one of 1e-6 is not.
  for (const auto& [at, height] : cases) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    const auto found = index.height(at);
    ASSERT_EQ(found.has_value(), height.has_value());
    if (height) {
      EXPECT_NEAR(found->second, *height, 1e-9);
    }
    // The search straight through the mesh must agree with the index on whether there is any
    // terrain here.
    const auto located = locate_on_terrain(mesh, at);
    ASSERT_EQ(located.has_value(), height.has_value());
  }
  // Both surfaces cover this point, the lower one at 0.4. The answer is the upper triangle,
  // although it was added last.
  EXPECT_EQ(locate_on_terrain(mesh, {0.2, 0.2})->triangle, 2);
}

TEST(TerrainIndex, VerticalTrianglesAnswerNothing) {
  TerrainMesh mesh;
  mesh.points = {{0, 0, 0}, {1, 0, 0}, {1, 0, 1}};
  add_terrain_triangle(mesh, {0, 1, 2}).value();
  const TerrainIndex index(mesh);
  // The grid is built all the same; it is the lookup that must pass over a triangle whose plan is
  // only a line.
  EXPECT_TRUE(index.grid().has_value());
  EXPECT_FALSE(index.height({0.5, 0}));
  EXPECT_FALSE(locate_on_terrain(mesh, {0.5, 0}));
}

TEST(TerrainIndex, GridHoldsAboutOneTriangleToACellAndABoxQueryRepeatsSpanningTriangles) {
  const TerrainMesh mesh = terrain_from_grid(700, 700, 10).value();  // 9800 triangles
  const TriangleGrid grid = build_triangle_grid(mesh).value();
  // 9800 triangles at one to a cell make about 99 cells a side; the bound leaves a little room for
  // rounding.
  EXPECT_LE(grid.nx, 101);
  EXPECT_LE(grid.ny, 101);
  std::vector<std::uint32_t> found;
  triangle_grid_query(grid, {0, 0}, {2 * grid.cell, 0}, found);
  // Cells are about 7 wide and the triangle 10, so it is filed in the first two cells of the row
  // and reported once for each. Callers must expect repeats.
  EXPECT_EQ(std::ranges::count(found, 0), 2);
}

TEST(TerrainIndex, ALongSliverIsFiledAlongItselfAndFoundAllAlongIt) {
  TerrainMesh mesh = terrain_from_grid(1000, 1000, 10).value();
  const auto first = static_cast<std::uint32_t>(mesh.points.size());
  // At a given x the sliver covers y from 0.999x to x, so it is only 0.001x wide. Its height of 50
  // makes it the highest surface wherever it is hit.
  for (const Vec3& p : {Vec3{0, 0, 50}, Vec3{1000, 999, 50}, Vec3{1000, 1000, 50}}) mesh.points.push_back(p);
  add_terrain_triangle(mesh, {first, first + 1, first + 2}).value();
  const auto sliver = static_cast<std::uint32_t>(mesh.triangles.size() - 1);
  const TerrainIndex index(mesh);
  const TriangleGrid& grid = *index.grid();
  // Its box holds every cell; along the diagonal it crosses about three in each row.
  const auto holding =
      std::ranges::count_if(grid.cells, [&](const auto& cell) { return !cell.empty() && cell.back() == sliver; });
  // Looking at the last entry of a cell is enough to find the sliver, as it has the highest
  // triangle index. Filing by bounding box would put it in all nx * ny cells.
  EXPECT_LE(holding, 3 * grid.ny);
  for (const double x : {0.5, 250.0, 500.0, 999.5}) {
    SCOPED_TRACE(x);
    // 0.9995x runs down the middle of the sliver, while 0.99x - 0.1 passes just below it.
    EXPECT_EQ(index.height({x, 0.9995 * x})->first, sliver);
    EXPECT_NE(index.height({x, 0.99 * x - 0.1})->first, sliver);
  }
}

TEST(TerrainRefinement, InsertsAtACornerOnASideOrInsideATriangle) {
  const struct {
    Vec2 at;
    std::size_t points, triangles;
    std::uint32_t index;
  } cases[] = {
      {{0.9995, 1}, 4, 2, 2},    // the corner rises
      {{0.5, 0.5004}, 5, 4, 4},  // the inner side is split, both its triangles with it
      {{0.5, 0.0004}, 5, 3, 4},  // a border side
      {{0.8, 0.3}, 5, 4, 4},     // inside
  };
  for (const auto& [at, points, triangles, index] : cases) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    TerrainMesh mesh = unit_square(0, 2, 2, 0);
    mesh.edge_attrs[{0, 1}] = {};
    // The last argument is a rise above the surface, not a height: on the plane z = 2x a rise of 3
    // gives 2x + 3.
    const auto inserted = insert_terrain_point(mesh, at, 3);
    ASSERT_OK(inserted);
    EXPECT_EQ(*inserted, index);
    EXPECT_EQ(mesh.points.size(), points);
    EXPECT_EQ(mesh.triangles.size(), triangles);
    // The slack covers snapping: the corner at x = 1 rises to 5, while the formula gives 4.999 for
    // the 0.9995 asked for.
    EXPECT_NEAR(mesh.points[index].z, 2 * at.x + 3, 2e-3);
    for (const TriangleIndices& t : mesh.triangles) {
      const Vec3 &a = mesh.points[t[0]], &b = mesh.points[t[1]], &c = mesh.points[t[2]];
      // Twice the plan area: each triangle must stay counterclockwise, and none may collapse to a
      // line.
      EXPECT_GT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0);
    }
  }
  TerrainMesh mesh = unit_square();
  mesh.edge_attrs[{0, 1}] = {};
  insert_terrain_point(mesh, {0.5, 0}, 0).value();
  // Splitting the side (0, 1) at the new point 4 hands its stored attributes to both halves.
  EXPECT_EQ(terrain_edge_attrs(mesh, 0, 4), EdgeAttrs{});
  EXPECT_EQ(terrain_edge_attrs(mesh, 4, 1), EdgeAttrs{});
  EXPECT_REFUSED(insert_terrain_point(mesh, {2, 0.5}, 0), "not allowed: the point is not above the terrain");
  EXPECT_REFUSED(insert_terrain_point(mesh, {0.5, 0.5}, INFINITY), "non-finite number");
}

TEST(TerrainRefinement, RefiningSplitsTheNeighboursAcrossTheChosenSidesOnly) {
  TerrainMesh grid = terrain_from_grid(40, 40, 10).value();
  const std::size_t before = grid.triangles.size();
  // Triangle 10 lies inside; its three sides are shared.
  EXPECT_EQ(refine_terrain_triangles(grid, {10}).value(), 4);
  // The chosen triangle becomes four and its three neighbours two each, so four triangles go and
  // ten come: 32 grow to 38. The returned 4 counts the triangles replaced.
  EXPECT_EQ(grid.triangles.size(), before - 4 + 4 + 3 * 2);
  EXPECT_EQ(grid.points.size(), 25 + 3);
  TerrainMesh pair = unit_square();
  EXPECT_EQ(refine_terrain_triangles(pair, {0, 1}).value(), 2);
  // One new point for each of the five sides; the shared diagonal must not get two.
  EXPECT_EQ(pair.points.size(), 4 + 5);
  EXPECT_EQ(pair.triangles.size(), 8);
  EXPECT_EQ(refine_terrain_triangles(pair, {}).value(), 0);
  EXPECT_DOUBLE_EQ(mesh_plan_area(pair), 1);
}

TEST(HeightEdits, StampLevelsTheFootprintAndBlendsTheBand) {
  TerrainMesh mesh;
  // Against the square below: point 0 is inside, point 1 is 2.5 outside and so halfway through the
  // band of 5, point 2 is on the band's outer rim, and the others are beyond it.
  mesh.points = {{5, 5, 0}, {12.5, 5, 0}, {15, 5, 0}, {5, 20, 0}, {-20, -20, 0}};
  add_terrain_triangle(mesh, {0, 1, 3}).value();
  add_terrain_triangle(mesh, {1, 2, 3}).value();
  const std::vector<Vec2> square{{0, 0}, {10, 0}, {10, 10}, {0, 10}};
  EXPECT_EQ(stamp_terrain_points(mesh, square, 5, 10), 2);
  EXPECT_EQ(mesh.points[0].z, 10);
  EXPECT_DOUBLE_EQ(mesh.points[1].z, 5);
  EXPECT_EQ(mesh.points[2].z, 0);
  EXPECT_EQ(mesh.points[3].z, 0);
  // Point 0 is already at 10 and is not counted. Point 1 is blended from its present height, so
  // stamping twice is not the same as stamping once.
  EXPECT_EQ(stamp_terrain_points(mesh, square, 5, 10), 1);  // only the blended point moves again
  // Two corners enclose no footprint, so nothing moves.
  EXPECT_EQ(stamp_terrain_points(mesh, std::span(square).first(2), 5, 10), 0);
  EXPECT_EQ(stamp_terrain_points(mesh, square, 5, INFINITY), 0);
}

TEST(HeightEdits, SmooveFollowsACosineBellAndStaysInRange) {
  TerrainMesh mesh;
  mesh.points = {{0, 0, 0}, {5, 0, 0}, {10, 0, 0}, {0, 9, 1e9}};
  add_terrain_triangle(mesh, {0, 1, 3}).value();
  add_terrain_triangle(mesh, {1, 2, 3}).value();
  EXPECT_EQ(smoove_terrain_points(mesh, {0, 0, 0}, 10, 1), 3);
  EXPECT_EQ(mesh.points[0].z, 1);
  // Halfway out the bell gives (1 + cos(pi / 2)) / 2 = 0.5; at the full radius it has fallen to 0,
  // so point 2 keeps its height.
  EXPECT_NEAR(mesh.points[1].z, 0.5, 1e-15);
  EXPECT_EQ(mesh.points[2].z, 0);
  // At a plan distance of 9 the bell would add about 0.02, which a double can still show at 1e9,
  // so the exact comparison proves that the height was held.
  EXPECT_EQ(mesh.points[3].z, 1e9);
  for (const double radius : {0.0, -1.0, double{NAN}}) EXPECT_EQ(smoove_terrain_points(mesh, {}, radius, 1), 0);
  EXPECT_EQ(smoove_terrain_points(mesh, {}, 10, NAN), 0);
}

TEST(TerrainMesh, TrianglesOfOnePolygonBuildOneFaceWhereTheyMakeOnePiece) {
  // A square of two triangles named as one polygon is one face of four edges; triangles that meet only at a point, or
  // that wind against each other, stay faces alone.
  struct Case {
    const char* what;
    std::vector<Vec3> points;
    std::vector<TriangleIndices> triangles;
    std::size_t faces;
    std::size_t edges;
  };
  const std::vector<Case> cases{
      {"a square", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 2, 3}}, 1, 4},
      {"a bow tie", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {2, 1, 0}, {2, 2, 0}}, {{0, 1, 2}, {2, 3, 4}}, 2, 6},
      {"turned against", {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}, {{0, 1, 2}, {0, 3, 2}}, 2, 5},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TerrainMesh mesh;
    mesh.points = c.points;
    // The last argument is the polygon that the triangle belongs to. Sharing it is not enough to
    // merge: the triangles must also pass a common side in opposite directions. In the last case
    // both pass it from 2 to 0.
    for (const TriangleIndices& t : c.triangles) ASSERT_OK(add_terrain_triangle(mesh, t, {}, std::nullopt, 7));
    Entities entities;
    ASSERT_OK(import_terrain_geometry(entities, mesh));
    EXPECT_EQ(entities.faces.size(), c.faces);
    EXPECT_EQ(entities.edges.size(), c.edges);
    EXPECT_EQ(terrain_geometry(mesh).faces.size(), c.faces);
  }
}

TEST(TerrainMesh, APolygonsInnerLoopIsAHoleOfItsFace) {
  // A square ring of eight triangles around a square hole, all one polygon, and a triangle beside it alone.
  TerrainMesh mesh;
  // Points 0 to 3 are the outer corners, 4 to 7 the inner ones in the same order, and 8 belongs to
  // the triangle beside the ring.
  mesh.points = {{0, 0, 1}, {3, 0, 1}, {3, 3, 1}, {0, 3, 1}, {1, 1, 1}, {2, 1, 1}, {2, 2, 1}, {1, 2, 1}, {4, 0, 1}};
  for (std::uint32_t k = 0; k < 4; ++k) {
    const std::uint32_t next = (k + 1) % 4;
    ASSERT_OK(add_terrain_triangle(mesh, {k, next, 4 + next}, {}, std::nullopt, 0));
    ASSERT_OK(add_terrain_triangle(mesh, {k, 4 + next, 4 + k}, {}, std::nullopt, 0));
  }
  // Without a polygon it stays a face of its own, although it shares the side (1, 2) with the
  // ring. Polygon 0 above is a real number and does not mean none.
  ASSERT_OK(add_terrain_triangle(mesh, {1, 8, 2}));
  orient_terrain_triangles(mesh);
  Entities entities;
  ASSERT_OK(import_terrain_geometry(entities, mesh));
  ASSERT_EQ(entities.faces.size(), 2);
  const Face& ring = (*entities.faces.begin()).second;
  EXPECT_EQ(ring.outer.size(), 4);
  ASSERT_EQ(ring.inner.size(), 1);
  EXPECT_EQ(ring.inner[0].size(), 4);
  EXPECT_GT(ring.plane.normal.z, 0.99);
  // Four outer and four inner edges plus two for the triangle, whose third edge is the ring's. The
  // sides between the ring's triangles leave no edges.
  EXPECT_EQ(entities.edges.size(), 10);
  EXPECT_EQ(entities.vertices.size(), 9);
}

}  // namespace
}  // namespace qm
