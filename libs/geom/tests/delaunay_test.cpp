/*
 * Checks triangulations by their properties rather than against stored results, since points on a
 * common circle allow several right answers. The shared checker takes the points, the result and
 * the edges that must be present, and proves tiling first and the Delaunay angles after. The tests
 * feed it random, cocircular, very long and very finely sampled input. Small cases at the end pin
 * down merged points, degenerate input and the hull that the checker itself leans on.
 */
#include "geom/delaunay.h"

#include <cmath>
#include <map>
#include <utility>
#include <vector>

#include <gmock/gmock.h>

#include "geom/convex_hull.h"
#include "geom/tests/fixtures/random_shapes.h"

namespace qm {
namespace {

using Constraints = std::vector<DelaunayConstraint>;

// Points run up one column after another, so (x, y) has the index x * rows + y. The constraints in
// the tests are written with these indices.
std::vector<Vec2> lattice(double columns, double rows) {
  std::vector<Vec2> points;
  for (double x = 0; x < columns; ++x) {
    for (double y = 0; y < rows; ++y) points.push_back({x, y});
  }
  return points;
}

/// Checks that the triangles tile the hull, hold the `kept` constraints as edges and are Delaunay at all other edges.
void expect_constrained_delaunay(const std::vector<Vec2>& points, const DelaunayResult& result,
                                 const Constraints& kept) {
  // Maps each directed edge to the corner opposite it. Two triangles that share an edge run along
  // it in opposite directions, so a second insertion of the same direction means that they
  // overlap.
  std::map<DelaunayConstraint, std::size_t> apex_of;
  double area = 0;
  for (const auto& t : result.triangles) {
    ASSERT_GT(orientation(points[t[0]], points[t[1]], points[t[2]]), 0);
    area += orientation(points[t[0]], points[t[1]], points[t[2]]) / 2;
    for (int k = 0; k < 3; ++k) ASSERT_TRUE(apex_of.insert({{t[k], t[(k + 1) % 3]}, t[(k + 2) % 3]}).second);
  }
  // With every triangle turning counter-clockwise, an area equal to the hull's rules out gaps.
  EXPECT_NEAR(area, polygon_area_2d(convex_hull_2d(points)), 1e-9 * area);

  // Both directions go, so that the angle check below passes over constraints, which need not be
  // Delaunay. An edge on the hull has just one direction to erase.
  for (const auto [a, b] : kept) EXPECT_GT(apex_of.erase({a, b}) + apex_of.erase({b, a}), 0) << a << '-' << b;
  const auto angle_at = [&](std::size_t apex, const DelaunayConstraint& edge) {
    const Vec2 u = points[edge[0]] - points[apex];
    const Vec2 v = points[edge[1]] - points[apex];
    return std::atan2(std::abs(cross(u, v)), dot(u, v));
  };
  for (const auto& [edge, apex] : apex_of) {
    const auto twin = apex_of.find({edge[1], edge[0]});
    if (twin == apex_of.end()) continue;
    // Opposite angles that add up to more than a half turn put one apex inside the circle through
    // the other triangle. A square cut by its diagonal gives 90° + 90°, exactly the limit, hence
    // the slack.
    ASSERT_LE(angle_at(apex, edge) + angle_at(twin->second, edge), kPi + 1e-6);
  }
}

TEST(Delaunay, KeepsAJaggedRingAmongRandomPoints) {
  RandomShapes random(1);
  for (int round = 0; round < 20; ++round) {
    std::vector<Vec2> points = random.star({}, 20, 10, 90);
    Constraints ring;
    // The star's corners come first in `points`, so the ring can name them 0 to 19; the last edge
    // joins 19 to 0.
    for (std::size_t i = 0; i < 20; ++i) ring.push_back({i, (i + 1) % 20});
    for (const Vec2 point : random.plan_points(200, 100)) points.push_back(point);
    expect_constrained_delaunay(points, delaunay_triangulate(points).value(), {});

    const auto result = delaunay_triangulate(points, ring).value();
    EXPECT_EQ(result.failed_constraints, 0);
    expect_constrained_delaunay(points, result, ring);
  }
}

TEST(Delaunay, KeepsConstraintsOnACocircularGrid) {
  const auto points = lattice(10, 10);
  const auto result =
      delaunay_triangulate(points, Constraints{{0, 91}, {1, 97}, {9, 27}, {8, 71}, {9, 99}, {7, 100}}).value();
  // The fourth crosses the second, and the last names no point. Several pass through points on their way.
  EXPECT_EQ(result.failed_constraints, 2);
  EXPECT_EQ(result.triangles.size(), 2 * 9 * 9);
  // The second constraint runs from (0, 1) to (9, 7) through (3, 3) and (6, 5), which are 33 and
  // 65, so it is kept as three edges. Of the row from 9 to 99, the first and last pieces stand for
  // the rest.
  Constraints kept{{0, 91}, {1, 33}, {33, 65}, {65, 97}, {9, 18}, {18, 27}, {9, 19}, {89, 99}};
  expect_constrained_delaunay(points, result, kept);
}

TEST(Delaunay, LongColumnsOfPointsDoNotExhaustIt) {
  const auto points = lattice(3, 2000);
  // From (0, 500) to (1, 520), a steep edge between neighbouring columns that meets no point on
  // its way.
  const Constraints across{{500, 2520}};
  const auto result = delaunay_triangulate(points, across).value();
  EXPECT_EQ(result.failed_constraints, 0);
  expect_constrained_delaunay(points, result, across);
}

TEST(Delaunay, KeepsAFinelySampledOutlineWithARowOfPointsJustOutsideTwoSides) {
  // As grading samples a pad far smaller than the spacing beside it: the rows lie four grid steps apart, and the sweep
  // meets the right-hand ones all at once, so that its flips run to the square of their length.
  const double step = 0.5;
  const double apart = std::ldexp(1, -13);
  const std::size_t pieces = 4096;
  std::vector<Vec2> points{{0, 0}, {4096, 0}, {4096, 4096}, {0, 4096}};
  Constraints kept{{0, 1}, {1, 2}, {2, 3}, {3, 0}};
  for (const auto& [start, along] : {std::pair<Vec2, Vec2>{{1024, 1024}, {1, 0}},
                                     {{3072, 1024}, {0, 1}},
                                     {{3072, 3072}, {-1, 0}},
                                     {{1024, 3072}, {0, -1}}}) {
    // Each side stops one step short of the next corner, where the next side starts, so no corner
    // is doubled.
    for (std::size_t i = 0; i < pieces; ++i) points.push_back(start + along * (step * static_cast<double>(i)));
  }
  // The outline's points start at 4, behind the corners of the outer square, and the remainder
  // closes the loop.
  for (std::size_t i = 0; i < 4 * pieces; ++i) kept.push_back({4 + i, 4 + (i + 1) % (4 * pieces)});
  for (std::size_t i = 0; i < pieces; ++i) {
    const double along = 1024 + step * (static_cast<double>(i) + 0.5);
    points.push_back({3072 + apart, along});
    points.push_back({along, 1024 - apart});
  }
  const auto result = delaunay_triangulate(points, kept).value();
  EXPECT_EQ(result.failed_constraints, 0);
  expect_constrained_delaunay(points, result, kept);
}

TEST(Delaunay, PointsAtOnePlaceAreNamedByTheFirst) {
  // The last point lies 1e-10 from point 1 and is merged into it. The constraint between the two
  // then has no length, and that does not count as a failure.
  const std::vector<Vec2> points{{0, 0}, {1, 0}, {0, 1}, {1, 1}, {1, 1e-10}};
  const auto result = delaunay_triangulate(points, Constraints{{1, 4}}).value();
  EXPECT_EQ(result.triangles, (std::vector<TriangleIndices>{{2, 0, 1}, {2, 1, 3}}));
  EXPECT_EQ(result.failed_constraints, 0);
}

TEST(Delaunay, UnusableInputGivesNothingOrAnError) {
  // Too few points, one place three times, a straight line, and a width of 2e308 that overflows a
  // double: all succeed without triangles.
  for (const Ring& points : {Ring{}, Ring{{0, 0}, {1, 1}}, Ring(3, {2, 2}), Ring{{0, 0}, {1, 1}, {2, 2}},
                             Ring{{-1e308, 0}, {1e308, 0}, {0, 1}}}) {
    EXPECT_THAT(delaunay_triangulate(points).value().triangles, testing::IsEmpty());
  }
  EXPECT_EQ(delaunay_triangulate(Ring{{NAN, 0}}).error(), GeomError::NonFinite);
  EXPECT_EQ(delaunay_triangulate(Ring(kMaxDelaunayPoints + 1)).error(), GeomError::TooLarge);
}

TEST(ConvexHull, HasOnlyTheCorners) {
  EXPECT_EQ(convex_hull_2d(Ring{{2, 2}, {1, 1}, {0, 2}, {1, 0}, {NAN, 9}, {2, 0}, {0, 0}, {2, 2}}),
            rectangle_ring({0, 0}, {2, 2}));
  EXPECT_EQ(convex_hull_2d(Ring{{3, 1}, {1, 1}, {3, 1}}), (Ring{{1, 1}, {3, 1}}));
}

}  // namespace
}  // namespace qm
