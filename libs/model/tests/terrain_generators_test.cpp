/*
 * Exercises the two terrain builders, one fed with grid dimensions and the other with contour
 * segments, by checking the meshes they return and the messages they refuse with. The contour
 * tests find a side by turning coordinates into point indices, the indices into a pair, and the
 * pair into the key that terrain_edge_counts uses. Fixed inputs pin down exact sizes and sides,
 * while the last test draws random contours and checks general properties with a local circle
 * predicate.
 */
#include "model/terrain/terrain_generators.h"

#include <map>
#include <random>
#include <set>

#include <gmock/gmock.h>

#include "geom/segment.h"
#include "model/tests/expectations.h"

namespace qm {
namespace {

using testing::ElementsAre;

TEST(GridTerrain, LaysRowsAlongXWithHardGridLinesAndSoftDiagonals) {
  // Ten by five cells need 11 by 6 points. A row along x therefore holds 11 points, and index 12
  // is the second point of the second row, at (1, 1).
  const TerrainMesh mesh = terrain_from_grid(10, 5, 1).value();
  EXPECT_EQ(mesh.points.size(), 66);
  EXPECT_EQ(mesh.triangles.size(), 100);
  EXPECT_EQ(mesh.points[12], (Vec3{1, 1, 0}));
  EXPECT_THAT(std::vector(mesh.triangles.begin(), mesh.triangles.begin() + 2),
              ElementsAre(TriangleIndices{0, 1, 12}, TriangleIndices{0, 12, 11}));
  // Side 0-12 is the diagonal that the first two triangles share, and it is asked for here from
  // its higher index. Side 0-1 lies on a grid line, so it carries plain attributes.
  EXPECT_EQ(terrain_edge_attrs(mesh, 12, 0), kTerrainEdgeDefault);
  EXPECT_EQ(terrain_edge_attrs(mesh, 0, 1), EdgeAttrs{});
}

TEST(GridTerrain, RoundsItsCellsAndRunsTowardsTheSignOfItsSize) {
  // The cell count is rounded, so the mesh may end short of or beyond the requested size: 10 / 4 =
  // 2.5 gives 3 cells and reaches 12, while 10 / 3 gives 3 cells and stops at 9. Negative sizes
  // keep a positive spacing and put the far corner on the negative side.
  const struct {
    double width, depth, spacing;
    Vec2 far_corner;
  } cases[] = {
      {10, 10, 4, {12, 12}},    {0.5, 0.5, 1, {1, 1}},    {10, 5, 3, {9, 6}},
      {-48, 24, 12, {-48, 24}}, {48, -24, 12, {48, -24}}, {-48, -24, 12, {-48, -24}},
  };
  for (const auto& [width, depth, spacing, far_corner] : cases) {
    SCOPED_TRACE(testing::Message() << width << " by " << depth);
    const TerrainMesh mesh = terrain_from_grid(width, depth, spacing).value();
    EXPECT_EQ(mesh.points.back(), at_height(far_corner, 0));
    EXPECT_DOUBLE_EQ(mesh_plan_area(mesh), std::abs(far_corner.x * far_corner.y));
    for (const TriangleIndices& t : mesh.triangles) {
      const Vec3 &a = mesh.points[t[0]], &b = mesh.points[t[1]], &c = mesh.points[t[2]];
      // This is twice the signed area in plan. It must stay positive for negative sizes too, where
      // mirroring the points without reordering the corners would turn the triangles clockwise.
      EXPECT_GT((b.x - a.x) * (c.y - a.y) - (c.x - a.x) * (b.y - a.y), 0);
    }
  }
}

TEST(GridTerrain, RefusesSizesItCannotBuild) {
  // The order of the checks shows in the message: the NAN row also has zero depth and spacing, yet
  // reports the non-finite number. A spacing of 0.001 is refused as though it were not positive.
  const struct {
    double width, depth, spacing;
    const char* message;
  } cases[] = {
      {NAN, 0, 0, "non-finite number"},
      {10, 10, 0.001, "degenerate geometry: grid size and spacing must be positive"},
      {0, 10, 1, "degenerate geometry: grid size and spacing must be positive"},
      {1e10, 10, 1e9, "value out of range"},
      {1000, 1000, 1, "limit exceeded: grid cells (use a larger spacing)"},
  };
  for (const auto& [width, depth, spacing, message] : cases) {
    EXPECT_REFUSED(terrain_from_grid(width, depth, spacing), message);
  }
  // 200,000 cells are still accepted, whereas the 1,000,000 of the last refused row are not.
  ASSERT_OK(terrain_from_grid(400, 500, 1));
}

TEST(ContourTerrain, KeepsTheContoursAsSidesAndHardensTheBorder) {
  const std::vector<Segment> contours{
      {{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 10, 0}}, {{10, 10, 0}, {0, 10, 0}},
      {{0, 10, 0}, {0, 0, 0}}, {{4, 5, 5}, {6, 5, 5}},
  };
  const TerrainMesh mesh = terrain_from_contours(contours).value();
  // Four square corners and two inner ends make 6 points. With 4 of them on the border, a full
  // triangulation has 2 * 6 - 2 - 4 = 6 triangles.
  EXPECT_EQ(mesh.points.size(), 6);
  EXPECT_EQ(mesh.triangles.size(), 6);
  const auto index_of = [&](Vec3 p) {
    return static_cast<std::uint32_t>(std::ranges::find(mesh.points, p) - mesh.points.begin());
  };
  const auto counts = terrain_edge_counts(mesh);
  // A count of 2 means that triangles on both sides use the contour, so it is a real side of the
  // mesh and no triangle cuts across it.
  EXPECT_EQ(counts.at(terrain_pair_key(terrain_pair(index_of({4, 5, 5}), index_of({6, 5, 5})))), 2);
  for (const auto& [key, count] : counts) {
    const auto [a, b] = terrain_pair_of_key(key);
    const EdgeAttrs attrs = terrain_edge_attrs(mesh, a, b);
    // Only border sides, which belong to one triangle, are hard. The inner contour is kept as a
    // side but stays soft.
    EXPECT_EQ(attrs.soft, count == 2);
  }
  const TerrainMesh sampled = terrain_from_contours(contours, 2.5).value();
  // Each 10-long side is cut into 4 pieces of 2.5, which gives 16 points around the square. The
  // inner contour is only 2 long and keeps just its ends.
  EXPECT_EQ(sampled.points.size(), 16 + 2);
}

TEST(ContourTerrain, RefusesWhatSpansNoAreaOrTooManyPoints) {
  EXPECT_REFUSED(terrain_from_contours(std::vector<Segment>{{{0, 0, 0}, {5, 0, 1}}}),
                 "degenerate geometry: the contours span no area in plan");
  // This segment spans no area either, so the non-finite height has to be noticed first.
  EXPECT_REFUSED(terrain_from_contours(std::vector<Segment>{{{0, 0, 0}, {5, 0, NAN}}}), "non-finite number");
  std::vector<Segment> long_ones;
  // Each contour is 1000 long, so a step of 0.1 asks for about 10,000 points on each and 200,000
  // in all.
  for (int i = 0; i < 20; ++i) long_ones.push_back({{0, i * 10.0, 0}, {1000, i * 10.0, 0}});
  EXPECT_REFUSED(terrain_from_contours(long_ones, 0.1), "limit exceeded: contour points");
}

TEST(ContourTerrain, JoinsContoursThatComeWithinTheTolerance) {
  // Two contours 0.0002 apart along most of their length, and one that starts 0.0005 from the end of another.
  const std::vector<Segment> contours{
      {{0, 0, 0}, {10, 0, 0}}, {{10, 0, 0}, {10, 10, 0}},        {{10, 10, 0}, {0, 10, 0}},     {{0, 10, 0}, {0, 0, 0}},
      {{1, 5, 1}, {8, 5, 1}},  {{3, 5.0002, 1}, {9, 5.0002, 1}}, {{8.0005, 5, 1}, {8.5, 8, 2}},
  };
  const TerrainMesh mesh = terrain_from_contours(contours).value();
  // Four square corners, two ends from each of the near-parallel contours, and one from the last
  // contour, whose start at x = 8.0005 merges into the existing point (8, 5).
  EXPECT_EQ(mesh.points.size(), 4 + 2 + 2 + 1);
  const auto plan = [&](std::uint32_t i) { return Vec2{mesh.points[i].x, mesh.points[i].y}; };
  for (const auto& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      const std::uint32_t a = t[k], b = t[(k + 1) % 3];
      for (std::uint32_t p = 0; p < mesh.points.size(); ++p) {
        if (p != a && p != b) {
          // No point may lie within 0.001 in plan of a side it does not belong to, as that would
          // leave a sliver triangle.
          EXPECT_GT(point_segment_distance_2d(plan(p), plan(a), plan(b)), 0.001);
        }
      }
    }
  }
  const auto index_of = [&](Vec2 p) {
    return static_cast<std::uint32_t>(
        std::ranges::find_if(mesh.points, [&](const Vec3& q) { return q.x == p.x && q.y == p.y; }) -
        mesh.points.begin());
  };
  const auto counts = terrain_edge_counts(mesh);
  // The two close contours become one chain through the ends of both: (1, 5), (3, 5.0002), (8, 5),
  // (9, 5.0002). The last pair shows the merged contour now starting at (8, 5).
  for (const auto& [a, b] : {std::pair{Vec2{1, 5}, Vec2{3, 5.0002}}, std::pair{Vec2{3, 5.0002}, Vec2{8, 5}},
                             std::pair{Vec2{8, 5}, Vec2{9, 5.0002}}, std::pair{Vec2{8, 5}, Vec2{8.5, 8}}}) {
    EXPECT_TRUE(counts.contains(terrain_pair_key(terrain_pair(index_of(a), index_of(b))))) << a.x << " " << b.x;
  }
}

/// Whether d lies strictly inside the circle through a, b and c, which run counter-clockwise.
bool in_circle(Vec2 a, Vec2 b, Vec2 c, Vec2 d) {
  // Each row holds a corner relative to d and its squared distance from d. The determinant of the
  // three rows is positive when d is inside, provided the corners run counter-clockwise; clockwise
  // corners would flip the sign.
  const auto row = [&](Vec2 p) {
    return std::array{p.x - d.x, p.y - d.y, (p.x - d.x) * (p.x - d.x) + (p.y - d.y) * (p.y - d.y)};
  };
  const auto [ax, ay, a2] = row(a);
  const auto [bx, by, b2] = row(b);
  const auto [cx, cy, c2] = row(c);
  const double det = ax * (by * c2 - b2 * cy) - ay * (bx * c2 - b2 * cx) + a2 * (bx * cy - by * cx);
  // Both the determinant and this scale grow with the fourth power of length, so the threshold is
  // relative and a point on the circle is not taken as inside through rounding. For corners (0,
  // 0), (1, 0), (0, 1), the point (1, 1) gives 0 and (0.25, 0.25) gives 0.375.
  const double scale = (a2 + b2 + c2) * (a2 + b2 + c2);
  return det > 1e-9 * scale;
}

TEST(ContourTerrain, KeepsEveryContourThatCrossesNoOtherAndIsDelaunayElsewhere) {
  // The fixed seed repeats the same contours on each run of a build, so a failing round can be
  // reproduced.
  std::mt19937 random(17);
  std::uniform_real_distribution<double> coordinate(0, 100);
  for (int round = 0; round < 20; ++round) {
    std::vector<Segment> contours;
    for (int i = 0; i < 25; ++i) {
      contours.push_back({{coordinate(random), coordinate(random), coordinate(random) / 10},
                          {coordinate(random), coordinate(random), coordinate(random) / 10}});
    }
    const TerrainMesh mesh = terrain_from_contours(contours).value();
    const auto plan = [&](std::uint32_t i) { return Vec2{mesh.points[i].x, mesh.points[i].y}; };
    const auto index_of = [&](const Vec3& p) {
      return static_cast<std::uint32_t>(std::ranges::find(mesh.points, p) - mesh.points.begin());
    };
    const auto counts = terrain_edge_counts(mesh);
    std::set<std::uint64_t> along_contours;
    for (std::size_t i = 0; i < contours.size(); ++i) {
      // Crossing contours are entered as well, before the skip below, because a side that follows
      // one is exempt from the circle check.
      along_contours.insert(terrain_pair_key(terrain_pair(index_of(contours[i].a), index_of(contours[i].b))));
      bool crosses = false;
      for (std::size_t j = 0; j < contours.size(); ++j) {
        // Heights are flattened to zero because contours that cross in plan may pass each other at
        // different heights and never meet in space.
        const Vec3 a{contours[i].a.x, contours[i].a.y, 0}, b{contours[i].b.x, contours[i].b.y, 0};
        const Vec3 c{contours[j].a.x, contours[j].a.y, 0}, d{contours[j].b.x, contours[j].b.y, 0};
        crosses = crosses || (i != j && intersect_segments(a, b, c, d, 1e-9).has_value());
      }
      if (crosses) continue;
      const std::uint64_t key = terrain_pair_key(terrain_pair(index_of(contours[i].a), index_of(contours[i].b)));
      EXPECT_TRUE(counts.contains(key)) << "contour " << i;
    }
    // Across every other inner side, the far corner lies outside the circle of the triangle.
    std::map<std::uint64_t, std::vector<std::uint32_t>> far_corners;
    for (const auto& [a, b, c] : mesh.triangles) {
      // Each side collects the corner opposite it from every triangle that uses it, so an inner
      // side ends up with two and a border side with one.
      far_corners[terrain_pair_key(terrain_pair(a, b))].push_back(c);
      far_corners[terrain_pair_key(terrain_pair(b, c))].push_back(a);
      far_corners[terrain_pair_key(terrain_pair(c, a))].push_back(b);
    }
    for (const auto& [a, b, c] : mesh.triangles) {
      for (const auto& [p, q] : {std::pair{a, b}, std::pair{b, c}, std::pair{c, a}}) {
        const std::uint64_t key = terrain_pair_key(terrain_pair(p, q));
        if (along_contours.contains(key)) continue;
        // The list includes this triangle's own corner, which is harmless: its row in the
        // determinant is all zeros, so the result is 0 and not inside. Only the neighbour's corner
        // can fail the check.
        for (const std::uint32_t far : far_corners[key]) EXPECT_FALSE(in_circle(plan(a), plan(b), plan(c), plan(far)));
      }
    }
  }
}

}  // namespace
}  // namespace qm
