/*
 * Runs the triangulation on generated and hand-made shapes and judges the triangles by their
 * properties, not by a fixed list, since a polygon can be cut in many ways. A shape is a list of
 * rings, the outer one first and its holes after it. One helper checks winding, place and total
 * area, another that no side skips a point, and others turn a shape or add points to it. The last
 * tests check that the work ends on hard input, which normal the triangles follow, and which input
 * is refused.
 */
#include "geom/triangulate.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "geom/segment.h"
#include "geom/tests/fixtures/random_shapes.h"

namespace qm {
namespace {

// The shape needs at least one ring, as `front` is undefined on an empty one.
auto triangulate(const Shape& shape) { return triangulate_core(shape.front(), std::span(shape).subspan(1)); }

/// Whether the triangles all run counter-clockwise, lie in the shape and add up to its area.
testing::AssertionResult is_covered(const Shape& shape) {
  // The rings are joined in the order in which the triangulation counts its indices, outer ring
  // first; any other order would look up the wrong points.
  Ring points;
  for (const Ring& ring : shape) points.insert(points.end(), ring.begin(), ring.end());
  double total = 0;
  const auto triangles = triangulate(shape).value();
  for (const auto& [a, b, c] : triangles) {
    const double area = orientation(points.at(a), points.at(b), points.at(c)) / 2;
    if (area <= 0) return testing::AssertionFailure() << "a triangle has the area " << area;
    // A centroid inside does not prove that the whole triangle is, so the areas are summed as
    // well: an overlap raises the total and a gap lowers it.
    if (!outline_contains({&shape, 1}, (points[a] + points[b] + points[c]) / 3)) {
      return testing::AssertionFailure() << "a triangle lies outside";
    }
    total += area;
  }
  // The tolerance grows with the area. If there are no triangles the total is 0, and only a shape
  // of area 0 would pass.
  if (std::abs(total - outline_area(shape)) <= 1e-9 * total) return testing::AssertionSuccess();
  return testing::AssertionFailure() << "the triangles cover " << total << " of " << outline_area(shape);
}

/// The shape after some eighths of a turn, whose rounding leaves points that were in line only nearly so.
Shape turned(Shape shape, int eighths) {
  // Callers may pass a running round number, which repeats after eight. Odd eighths multiply by a
  // rounded square root of a half, and that is what moves points slightly out of line.
  const Vec2 x_axis{std::cos(eighths % 8 * kPi / 4), std::sin(eighths % 8 * kPi / 4)};
  for (Ring& ring : shape) {
    for (Vec2& p : ring) p = x_axis * p.x + left_normal(x_axis) * p.y;
  }
  return shape;
}

/// Whether no side of a triangle runs past a point of the shape, where the shape's neighbours have a corner.
testing::AssertionResult meets_at_every_point(const Shape& shape) {
  Ring points;
  for (const Ring& ring : shape) points.insert(points.end(), ring.begin(), ring.end());
  const auto triangles = triangulate(shape).value();
  for (const TriangleIndices& t : triangles) {
    for (std::size_t k = 0; k < 3; ++k) {
      const Vec2 a = points[t[k]], b = points[t[(k + 1) % 3]];
      for (const Vec2 p : points) {
        // The fraction of the way from `a` to `b` at which `p` lies beside the side. Points at the
        // ends are left out, so the side's own corners, and others at the same place, do not
        // count.
        const double along = dot(p - a, b - a) / dot(b - a, b - a);
        if (along > 1e-9 && along < 1 - 1e-9 && point_segment_distance_2d(p, a, b) <= 1e-9 * length(b - a)) {
          return testing::AssertionFailure() << "the side from " << a.x << " " << a.y << " to " << b.x << " " << b.y
                                             << " runs past " << p.x << " " << p.y;
        }
      }
    }
  }
  return testing::AssertionSuccess();
}

/// The shape with points added in line along its sides, `count` to a side.
Shape with_points_along(Shape shape, int count) {
  for (Ring& ring : shape) {
    Ring more;
    for (std::size_t i = 0; i < ring.size(); ++i) {
      const Vec2 a = ring[i], b = ring[(i + 1) % ring.size()];
      // k = 0 is the corner itself, and the next corner is left to the next side, so none is
      // repeated. A count of 3 gives the fractions 0, 1/4, 1/2 and 3/4.
      for (int k = 0; k <= count; ++k) more.push_back(a + (b - a) * (k / (count + 1.0)));
    }
    // Replaced only now, because the last side still reads the ring's first point.
    ring = std::move(more);
  }
  return shape;
}

TEST(Triangulate, CoversRandomPolygonsWithHoles) {
  RandomShapes random(1);
  for (int round = 0; round < 300; ++round) {
    ASSERT_TRUE(is_covered(random.perforated_star(8 + random.index(120), random.index(16), 3 + random.index(10))))
        << round;
  }
}

/// Windows in a wall line up, so that bridges run through corners and along edges.
TEST(Triangulate, CoversWallsWithAlignedOpenings) {
  RandomShapes random(2);
  const auto step = [&random] { return static_cast<double>(random.index(2)); };
  for (int round = 0; round < 2000; ++round) {
    Shape wall{rectangle_ring({-1, -1}, {16, 12})};
    for (double x = 0; x < 16; x += 4) {
      for (double y = 0; y < 12; y += 4) {
        // Each side sits on one of two grid lines, so openings are 1 to 3 wide. They end at most
        // at x + 3, which leaves a gap of at least 1 to the next opening and to the wall's rim.
        Ring opening = rectangle_ring({x + step(), y + step()}, {x + 2 + step(), y + 2 + step()});
        // Without one of its corners the opening becomes a triangle, which adds slanting sides.
        if (random.index(3) == 0) opening.erase(opening.begin() + static_cast<long>(random.index(4)));
        if (random.index(3) != 0) wall.push_back(opening);
      }
    }
    ASSERT_TRUE(is_covered(turned(wall, round))) << round;
  }
}

TEST(Triangulate, CoversHolesThatMeetInTheirCorners) {
  RandomShapes random(4);
  for (int round = 0; round < 300; ++round) {
    Shape board{rectangle_ring({-1, -1}, {6, 5})};
    for (double x = 0; x < 5; ++x) {
      // Starting at 0 in even columns and 1 in odd ones gives the cells of one colour of a
      // chessboard, which share corners but never sides.
      for (double y = std::fmod(x, 2); y < 4; y += 2) {
        if (random.index(2) == 0) board.push_back(rectangle_ring({x, y}, {x + 1, y + 1}));
      }
    }
    ASSERT_TRUE(is_covered(turned(board, round))) << round;
  }
}

TEST(Triangulate, CoversPolygonsWhoseLoopsTouch) {
  const Ring square = rectangle_ring({0, 0}, {10, 10});
  // The holes touch the outer ring at a corner or along a side. The last shape is a single loop
  // that visits (0, 0) twice and takes in the triangle as a notch; its area is 100 - 8 = 92, as
  // with the hole of the second shape.
  const Shape shapes[]{
      {square, {{10, 10}, {5, 7}, {7, 5}}}, {square, {{0, 0}, {5, 3}, {3, 5}}},
      {square, {{10, 5}, {6, 7}, {6, 3}}},  {square, {{0, 5}, {4, 7}, {4, 3}}},
      {square, {{5, 10}, {3, 6}, {7, 6}}},  {{{0, 0}, {5, 3}, {3, 5}, {0, 0}, {0, 10}, {10, 10}, {10, 0}}},
  };
  for (const Shape& shape : shapes) EXPECT_TRUE(is_covered(shape)) << &shape - shapes;
}

TEST(Triangulate, SplitsTheSidesThatRunPastPointsInLine) {
  const Shape shapes[]{
      {rectangle_ring({0, 0}, {4, 2})},
      {{{0, 0}, {6, 0}, {6, 2}, {2, 2}, {2, 6}, {0, 6}}},
      {rectangle_ring({0, 0}, {9, 9}), rectangle_ring({1, 1}, {4, 4}), rectangle_ring({5, 1}, {8, 4})},
      {rectangle_ring({0, 0}, {9, 9}), rectangle_ring({1, 1}, {4, 4}), rectangle_ring({4, 4}, {8, 8})},
  };
  for (const Shape& shape : shapes) {
    for (const int count : {1, 3}) {
      // Every shape is tried in all eight directions, since points exactly in line in one are only
      // nearly so in another.
      for (int eighths = 0; eighths < 8; ++eighths) {
        const Shape dense = turned(with_points_along(shape, count), eighths);
        EXPECT_TRUE(is_covered(dense)) << &shape - shapes << " " << count << " " << eighths;
        EXPECT_TRUE(meets_at_every_point(dense)) << &shape - shapes << " " << count << " " << eighths;
      }
    }
  }
}

TEST(Triangulate, PassesOverRepeatedPointsAndHolesWithoutArea) {
  const Shape shape{{{0, 0}, {0, 0}, {0, 4}, {4, 4}, {4, 0}, {0, 0}}, {{1, 1}, {2, 2}, {3, 3}}, {}};
  const auto triangles = triangulate(shape).value();
  // Points 1 and 5 repeat point 0, so the square is left with the indices 0, 2, 3 and 4. The
  // hole's points lie in line, enclose nothing and must not appear.
  EXPECT_THAT(triangles, testing::AllOf(testing::SizeIs(2), testing::Each(testing::Each(testing::AnyOf(0, 2, 3, 4)))));
  EXPECT_TRUE(is_covered(shape));
}

TEST(Triangulate, EndsOnPolygonsThatCrossThemselves) {
  RandomShapes random(3);
  for (int round = 0; round < 20; ++round) {
    // Joining a hole repeats two points, so 110 points with one hole make a loop of 112 corners,
    // which has at most 112 - 2 = 110 triangles.
    EXPECT_LE(triangulate({random.plan_points(100, 1), random.plan_points(10, 2)}).value().size(), 110);
  }
}

TEST(Triangulate, EndsWhereCornersTooSmallToTellCrowdTheSidesOfAVastOne) {
  // An arc a few metres across beside corners thousands of kilometres out: at that size the arc's corners are all
  // straight, and several sides run past each of them.
  const Ring ring{{-99.318527789042633, -94.782551126175605}, {-99.318527789042648, -119.48035018413653},
                  {-115.73588391364004, -118.33377634619187}, {-122.06047094257121, -116.9911741842363},
                  {-131.83449186495386, -114.91631592687311}, {-147.30179206652454, -109.29432000351935},
                  {-161.83748198197154, -101.57694140909446}, {-175.15934658392979, -91.914015495334866},
                  {-187.00873764826508, -80.493151031899316}, {-197.15559549133448, -67.53608772263604},
                  {-205.40291565167041, -53.294391058943489}, {-211.59057379404857, -38.04456809601124},
                  {-215.59843457421391, -22.082698980693714}, {-217.34868410467101, -5.7186884616048843},
                  {-217.26821272260759, -3.2736069595607979}, {-251.72202574468795, 4.1348092944255868},
                  {-38830319.956128918, 32383636.808563706},  {-67579940.762861997, -25738581.243060604},
                  {-56716051.71225062, -83175740.74012199},   {87922955.694108397, -55818153.028396107},
                  {63668078.220631018, 38169497.181328677},   {31290342.690447547, 46407769.337879106},
                  {34.330342653240081, -57.37347758727276},   {-43.80633536723618, -40.572172166928752}};
  // A simple polygon of n points has n - 2 triangles; the looser bound only asks that the work
  // ends with a reasonable number.
  EXPECT_LE(triangulate({ring}).value().size(), 2 * ring.size());
}

TEST(Triangulate, WindsAboutTheGivenNormal) {
  // The loop itself winds about -y, so for the normal along +y the triangles have to run against
  // it.
  const std::vector<Vec3> wall{{0, 5, 0}, {1, 5, 0}, {1, 5, 1}, {0, 5, 1}};
  for (const Vec3 normal : {Vec3{0, 3, 0}, Vec3{0, -3, 0}}) {
    const auto triangles = triangulate_polygon(wall, {}, normal).value();
    ASSERT_EQ(triangles.size(), 2);
    for (const auto& [a, b, c] : triangles) EXPECT_GT(dot(cross(wall[b] - wall[a], wall[c] - wall[a]), normal), 0);
  }
  EXPECT_EQ(triangulate_polygon(wall, {}, {}), fail(GeomError::Degenerate));
  EXPECT_EQ(triangulate_polygon({}, {}, kUnitZ), fail(GeomError::Degenerate));
}

TEST(Triangulate, RefusesWhatHasNoAreaOrIsNotFiniteOrTooLarge) {
  const Ring square = rectangle_ring({0, 0}, {1, 1});
  for (const Ring& ring : {Ring{}, Ring{{0, 0}, {1, 1}}, Ring(3, {2, 2}), Ring{{0, 0}, {1, 1}, {2, 2}}}) {
    EXPECT_EQ(triangulate({ring}), fail(GeomError::Degenerate));
  }
  EXPECT_EQ(triangulate({square, {{NAN, 0}}}), fail(GeomError::NonFinite));
  // The square's 4 points bring the count to exactly the limit, which is allowed. The hole's
  // points all lie at the origin, so it is passed over; one more point is refused.
  EXPECT_TRUE(triangulate({square, Ring(kMaxPolygonPoints - 4)}));
  EXPECT_EQ(triangulate({square, Ring(kMaxPolygonPoints - 3)}), fail(GeomError::TooLarge));
}

}  // namespace
}  // namespace qm
