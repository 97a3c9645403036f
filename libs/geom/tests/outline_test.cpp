/*
 * Tests the measures, booleans, offsets and shaping of outlines, where a shape is an outer ring
 * followed by its holes. The booleans are held to containment at random points and, ring for ring,
 * to a reference that runs Clipper in its strictly simple mode on the same grid. Offsets and
 * shaping are held to areas worked out by hand. Exact comparison of shapes also fixes the order of
 * the rings and the corner each one starts at, so a change that merely reorders results fails here
 * too.
 */
#include "geom/outline.h"

#include <array>
#include <cmath>
#include <ranges>
#include <utility>
#include <vector>

#include <clipper.hpp>
#include <gmock/gmock.h>

#include "geom/integer_grid.h"
#include "geom/outline_boolean.h"
#include "geom/outline_shaping.h"
#include "geom/polygon.h"
#include "geom/tests/fixtures/random_shapes.h"
#include "geom/tests/vec_matchers.h"

namespace qm {
namespace {

using Shapes = std::vector<Shape>;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

const Ring kSquare = rectangle_ring({0, 0}, {10, 10});
// Both rings run the same way round; the second is a hole by its place in the shape.
const Shapes kFrame{{kSquare, rectangle_ring({3, 3}, {7, 7})}};

double area_of(const Shapes& shapes) {
  double area = 0;
  for (const Shape& shape : shapes) area += outline_area(shape);
  return area;
}

TEST(Outline, MeasuresRespectHoles) {
  EXPECT_EQ(area_of(kFrame), 84);
  EXPECT_TRUE(outline_contains(kFrame, {1, 5}));
  EXPECT_FALSE(outline_contains(kFrame, {5, 5}));
  // The point lies in the hole, one unit from its left side at x = 3.
  EXPECT_EQ(outline_distance(kFrame, {4, 5}), 1);
  EXPECT_EQ(outline_bounds(kFrame), (Aabb2{{0, 0}, {10, 10}}));

  // One shape without rings and one whose ring has no points.
  const Shapes blank{{}, {Ring{}}};
  EXPECT_FALSE(outline_contains(blank, {}));
  EXPECT_EQ(outline_distance(blank, {}), kInfinity);
  EXPECT_FALSE(outline_bounds(blank));
}

TEST(OutlineBoolean, RulesAgreeWithContainment) {
  RandomShapes random(1);
  for (int round = 0; round < 30; ++round) {
    const Shapes a{{random.star({}, 30, 2, 10)}};
    const Shapes b{{random.star({4, 1}, 30, 2, 10)}};
    const Shapes both = outline_boolean(a, b, OutlineRule::Intersection);
    const Shapes either = outline_boolean(a, b, OutlineRule::Union);
    const Shapes only_a = outline_boolean(a, b, OutlineRule::Difference);
    // What both cover is counted twice on the right and once in each term on the left. The slack
    // allows for corners moved onto the grid.
    EXPECT_NEAR(area_of(both) + area_of(either), area_of(a) + area_of(b), 1e-5);
    for (const Vec2 p : random.plan_points(50, 10)) {
      EXPECT_EQ(outline_contains(both, p), outline_contains(a, p) && outline_contains(b, p));
      EXPECT_EQ(outline_contains(only_a, p), outline_contains(a, p) && !outline_contains(b, p));
    }
  }
}

TEST(OutlineBoolean, AnIslandInAHoleIsAShapeOfItsOwn) {
  const Shapes frame = outline_boolean(Shapes{{kSquare}}, Shapes{{kFrame[0][1]}}, OutlineRule::Difference);
  const Shapes all = outline_union(std::vector<Shapes>{frame, {{rectangle_ring({4, 4}, {6, 6})}}});
  ASSERT_THAT(all, ElementsAre(SizeIs(2), SizeIs(1)));
  EXPECT_EQ(polygon_area_2d(all[0][0]), 100);
  // The hole comes back clockwise, hence the negative area, although it went in counter-clockwise.
  EXPECT_EQ(polygon_area_2d(all[0][1]), -16);
  EXPECT_EQ(polygon_area_2d(all[1][0]), 4);
}

TEST(OutlineBoolean, EmptyOperandsPassAndUndefinedOnesGiveNothing) {
  EXPECT_EQ(outline_boolean(kFrame, {}, OutlineRule::Difference), kFrame);
  EXPECT_EQ(outline_boolean({}, kFrame, OutlineRule::Union), kFrame);
  EXPECT_THAT(outline_boolean(kFrame, {}, OutlineRule::Intersection), IsEmpty());
  EXPECT_THAT(outline_boolean({}, kFrame, OutlineRule::Difference), IsEmpty());
  EXPECT_THAT(outline_boolean(kFrame, Shapes{{Ring{{NAN, 0}}}}, OutlineRule::Union), IsEmpty());
  // An offset this small hands the shapes back untouched, while one that is undefined or far too
  // large gives nothing.
  EXPECT_EQ(outline_offset(kFrame, 5e-10), kFrame);
  EXPECT_THAT(outline_offset(kFrame, NAN), IsEmpty());
  EXPECT_THAT(outline_offset(kFrame, 1e308), IsEmpty());
}

/// The boolean as Clipper makes it strictly simple in one go, on the grid that `outline_boolean` uses.
Shapes strictly_simple(const Shapes& subject, const Shapes& clip, ClipperLib::ClipType type) {
  // Both operands need at least one usable point, as their bounds are taken without a check.
  Aabb2 bounds = *outline_bounds(subject);
  bounds.add(outline_bounds(clip)->min);
  bounds.add(outline_bounds(clip)->max);
  // The grid has to match the one under test exactly, because the results are compared with no
  // tolerance.
  const IntegerGrid grid = *IntegerGrid::covering(bounds, 29);
  ClipperLib::Clipper engine(ClipperLib::ioStrictlySimple);
  for (const auto& [shapes, kind] :
       {std::pair{&subject, ClipperLib::ptSubject}, std::pair{&clip, ClipperLib::ptClip}}) {
    for (const Shape& shape : *shapes) {
      for (const Ring& ring : shape) {
        ClipperLib::Path path;
        for (const Vec2 p : ring) path.emplace_back(grid.snap(p).x, grid.snap(p).y);
        engine.AddPath(path, kind, true);
      }
    }
  }
  ClipperLib::PolyTree tree;
  engine.Execute(type, tree, ClipperLib::pftNonZero);
  Shapes shapes;
  for (const ClipperLib::PolyNode* node = tree.GetFirst(); node != nullptr; node = node->GetNext()) {
    // The walk visits nested nodes too. Holes are gathered below from the ring around them, and an
    // island in a hole is reached as a node of its own and starts a new shape.
    if (node->IsHole()) continue;
    const auto ring_of = [&](const ClipperLib::Path& path) {
      Ring ring;
      for (const ClipperLib::IntPoint& p : path) ring.push_back(grid.position({p.X, p.Y}));
      return ring;
    };
    Shape& shape = shapes.emplace_back(1, ring_of(node->Contour));
    for (const ClipperLib::PolyNode* hole : node->Childs) shape.push_back(ring_of(hole->Contour));
  }
  return shapes;
}

constexpr std::array kRules{std::pair{OutlineRule::Intersection, ClipperLib::ctIntersection},
                            std::pair{OutlineRule::Union, ClipperLib::ctUnion},
                            std::pair{OutlineRule::Difference, ClipperLib::ctDifference}};

TEST(OutlineBoolean, SameAsTheStrictlySimpleBooleanInOneGo) {
  // Rectangles on a coarse lattice share sides and corners, so that rings meet themselves and each other.
  RandomShapes random(7);
  const auto lattice_rectangles = [&](std::size_t count) {
    Shapes shapes;
    for (std::size_t i = 0; i < count; ++i) {
      const Vec2 low{static_cast<double>(random.index(8)), static_cast<double>(random.index(8))};
      shapes.push_back({rectangle_ring(low, low + Vec2{1.0 + random.index(4), 1.0 + random.index(4)})});
    }
    return shapes;
  };
  for (int round = 0; round < 200; ++round) {
    Shapes subject = lattice_rectangles(1 + random.index(6)), clip = lattice_rectangles(1 + random.index(6));
    if (round % 4 == 0) subject.push_back({random.star({5, 5}, 40, 1, 5)});
    // A shape present in both operands makes all its edges coincide.
    if (round % 5 == 0) clip.push_back(subject.front());
    // Islands off the lattice, which may lie in a hole that a ring pinches off where it meets itself.
    if (round % 2 == 0) {
      for (std::size_t k = 1 + random.index(4); k > 0; --k) {
        // An island spans 0.3 to 0.7 of one lattice cell, so it touches no lattice line.
        const Vec2 low{random.index(8) + 0.3, random.index(8) + 0.3};
        subject.push_back({rectangle_ring(low, low + Vec2{0.4, 0.4})});
      }
    }
    for (const auto& [rule, type] : kRules)
      EXPECT_EQ(outline_boolean(subject, clip, rule), strictly_simple(subject, clip, type)) << round;
  }
  // Rings that meet themselves at a corner pinch off a hole, around an island, and the hole's ring may be found
  // either way round.
  const Shapes pinched{{rectangle_ring({0, 0}, {3, 1})},
                       {rectangle_ring({0, 1}, {1, 3})},
                       {rectangle_ring({2, 1}, {3, 2})},
                       {rectangle_ring({1, 2}, {2, 3})},
                       {rectangle_ring({1.3, 1.3}, {1.7, 1.7})}};
  // Quarter turns by factors of 0 and ±1, which keep whole coordinates exact: {0, 1} takes (3, 1)
  // to (-1, 3). Turning the figure changes the order in which a sweep meets its rings.
  for (const Vec2 turn : {Vec2{1, 0}, Vec2{0, 1}, Vec2{-1, 0}, Vec2{0, -1}}) {
    Shapes turned = pinched;
    for (Ring& ring : turned | std::views::join)
      for (Vec2& p : ring) p = {turn.x * p.x - turn.y * p.y, turn.y * p.x + turn.x * p.y};
    // The island is the last shape and has been turned along with the rest.
    const Shapes island{turned.back()};
    for (const auto& [rule, type] : kRules) {
      EXPECT_EQ(outline_boolean(turned, island, rule), strictly_simple(turned, island, type));
      EXPECT_EQ(outline_boolean(island, turned, rule), strictly_simple(island, turned, type));
    }
  }
  // Two squares that meet at a corner stay two rings.
  const Shapes corners =
      outline_union(std::vector<Shapes>{{{rectangle_ring({0, 0}, {1, 1})}}, {{rectangle_ring({1, 1}, {2, 2})}}});
  EXPECT_THAT(corners, SizeIs(2));
}

TEST(OutlineBoolean, RingsWithinRingsAsTheStrictlySimpleBooleanInOneGo) {
  // Stars with holes over a comb whose teeth cross them, and islands in the holes: the rings of the result part and
  // join, and many others lie in each.
  RandomShapes random(11);
  for (int round = 0; round < 40; ++round) {
    Shapes subject;
    for (std::size_t k = 1 + random.index(3); k > 0; --k) {
      Shape star = random.perforated_star(24 + random.index(60), 3 + random.index(6), 8);
      const Vec2 shift{random.number(-3, 3), random.number(-3, 3)};
      // One shift for all rings of the star, so that the holes stay in place within it.
      for (Vec2& p : star | std::views::join) p = p + shift;
      subject.push_back(std::move(star));
    }
    for (std::size_t k = 10 + random.index(30); k > 0; --k) {
      const Vec2 low{random.number(-12, 12), random.number(-12, 12)};
      subject.push_back({rectangle_ring(low, low + Vec2{0.3, 0.3})});
    }
    Shapes comb;
    for (int tooth = 0; tooth < 12; ++tooth) {
      // Teeth are 0.7 wide and start 2 apart, give or take 0.5, so at least 0.8 stays free between
      // neighbours.
      const double x = -12 + 2.0 * tooth + random.number(0, 0.5);
      comb.push_back({rectangle_ring({x, -12 + random.number(0, 4)}, {x + 0.7, 12 - random.number(0, 4)})});
    }
    // The bar spans y from 11 to 12, while teeth end between 8 and 12, so some join it and others
    // stay loose.
    comb.push_back({rectangle_ring({-12, 11}, {13, 12})});
    for (const auto& [rule, type] : kRules) {
      EXPECT_EQ(outline_boolean(subject, comb, rule), strictly_simple(subject, comb, type)) << round;
      EXPECT_EQ(outline_boolean(comb, subject, rule), strictly_simple(comb, subject, type)) << round;
    }
  }
}

TEST(OutlineBoolean, TakesThePassesOfThisProgramOverTheLibrarys) {
  // The tests above hold the two to each other, which they would also pass if the library called its own.
  EXPECT_TRUE(outline_passes_are_own());
}

TEST(OutlineOffset, ShrinkingTellsWhatSurvivesAsTheOffsetDoes) {
  RandomShapes random(3);
  std::vector<Shape> shapes{{kSquare}, kFrame[0], {random.star({}, 300, 8, 10)}, random.perforated_star(64, 3, 12)};
  // The inner circle is reversed below to run clockwise, as a hole.
  const Ring outer = circle_ring({0, 0}, 400, 20), inner = circle_ring({0, 0}, 400, 18.8);
  shapes.push_back({outer, Ring(inner.rbegin(), inner.rend())});               // A band 1.2 wide.
  shapes.push_back({Ring{{0, 0}, {10, 0}, {10, 0.05}, {5, 0.5}, {0, 0.05}}});  // A sliver with a spike.
  for (const Shape& shape : shapes) {
    // Several distances sit just either side of where a shape vanishes: 0.59 and 0.61 around half
    // the band's width of 1.2, and 4.9 and 5.1 around half the square's side.
    for (const double distance : {1e-3, 0.02, 0.3, 0.59, 0.61, 1.0, 1.9, 2.1, 4.9, 5.1, 9.0}) {
      EXPECT_EQ(outline_survives_shrinking(shape, distance), !outline_offset(Shapes{shape}, -distance).empty())
          << distance;
    }
  }
}

TEST(OutlineOffset, GrowsShapesAndShrinksTheirHoles) {
  // Growing by 1 makes the outside 12 by 12 and the hole 2 by 2; shrinking by 1 makes them 8 by 8
  // and 6 by 6. At 2 the hole would outgrow the outside, as the walls are 3 wide.
  EXPECT_EQ(area_of(outline_offset(kFrame, 1)), 144 - 4);
  EXPECT_EQ(area_of(outline_offset(kFrame, -1)), 64 - 36);
  EXPECT_THAT(outline_offset(kFrame, -2), IsEmpty());
  // Rounded outer corners give 100 + 40 + pi, and the hole keeps its square corners with an area
  // of 4.
  EXPECT_NEAR(area_of(outline_offset_round(kFrame, 1)), 140 + kPi - 4, 0.05);
  // Rounding a corner to radius 2 replaces a square of area 4 by a quarter disc of area pi, four
  // times over.
  EXPECT_NEAR(area_of(outline_round_corners(Shapes{{kSquare}}, 2)), 100 - 4 * (4 - kPi), 0.3);
}

TEST(OutlineOffset, StrokesAnOpenLineInAnyUnit) {
  for (const double unit : {1e-3, 1.0, 1e4}) {
    const Ring corner{{0, 0}, {10 * unit, 0}, {10 * unit, 10 * unit}};
    // Two legs of 10 by 2 share one unit square at the inner side of the bend, and the sharp outer
    // corner adds one back, so the area is 40.
    EXPECT_NEAR(area_of(stroke_polyline(corner, 2 * unit)) / unit / unit, 40, 1e-5);
    // Without the sharp corner 39 remains; the round ends add two half discs and the bend a
    // quarter disc.
    EXPECT_NEAR(area_of(stroke_polyline_round(corner, 2 * unit)) / unit / unit, 39 + 1.25 * kPi, 0.06);
    EXPECT_THAT(stroke_polyline(corner, 0), IsEmpty());
  }
}

TEST(OutlineShaping, CirclesAndResamplingSpacePointsEvenly) {
  // The area is that of a regular hexagon of radius 2, so a count of 3 is raised to 6. At the
  // other end, 500 is cut to 128.
  EXPECT_NEAR(polygon_area_2d(circle_ring({5, 5}, 3, 2)), 6 * std::sqrt(3), 1e-12);
  EXPECT_THAT(circle_ring({}, 500, 1), SizeIs(128));
  // Each side is cut into equal pieces no longer than 3: the sides of 4 and 5 into two, the side
  // of 3 not at all.
  EXPECT_EQ(resample_ring(Ring{{0, 0}, {4, 0}, {0, 3}}, 3), (Ring{{0, 0}, {2, 0}, {4, 0}, {2, 1.5}, {0, 3}}));
  // A spacing of zero still ends, at 40,000 points.
  EXPECT_THAT(resample_ring(kSquare, 0), SizeIs(40'000));
}

TEST(OutlineShaping, SmoothingCutsCornersButNotEnds) {
  // Each corner is cut a quarter of the way along its sides, which takes off a triangle of 2.5 *
  // 2.5 / 2.
  EXPECT_EQ(polygon_area_2d(smooth_ring(kSquare, 1)), 100 - 2 * 2.5 * 2.5);
  // Each round doubles the points, and 99 rounds stop at the count that five give.
  EXPECT_THAT(smooth_ring(kSquare, 99), SizeIs(4 * 32));
  EXPECT_EQ(smooth_polyline({{0, 0}, {4, 0}, {4, 4}}, 1), (Ring{{0, 0}, {1, 0}, {3, 0}, {4, 1}, {4, 3}, {4, 4}}));
}

TEST(OutlineShaping, WobbleStaysNearTheRingAndFollowsTheSeed) {
  const Shapes circle{{circle_ring({}, 64, 20)}};
  const Ring wobbly = organic_ring(circle[0][0], 7, 2, 1);
  EXPECT_THAT(wobbly, testing::Each(testing::Truly([&](Vec2 p) { return outline_distance(circle, p) <= 2; })));
  // Guards against a ring that passes the limit above by hardly moving.
  EXPECT_THAT(wobbly, testing::Contains(testing::Truly([&](Vec2 p) { return outline_distance(circle, p) > 1; })));
  EXPECT_EQ(wobbly, organic_ring(circle[0][0], 7, 2, 1));
  EXPECT_NE(wobbly, organic_ring(circle[0][0], 8, 2, 1));
}

TEST(OutlineShaping, SimplifyingAndCleaningLeaveTheTrueCorners) {
  EXPECT_EQ(simplify_ring(resample_ring(kSquare, 1), 0.01), kSquare);
  // A tolerance larger than the square itself leaves the ring as it was instead of collapsing it.
  EXPECT_EQ(simplify_ring(kSquare, 100), kSquare);

  // Holds a point barely off a side, near copies of two corners, and a spike out to (15, 15) and
  // back.
  const Ring untidy{{0, 0}, {5, 0.001}, {10, 0}, {10, 0.001}, {10, 10}, {15, 15}, {10, 10}, {0, 10}, {0, 0.001}};
  const Ring sliver{{1, 1}, {2, 1}, {2, 1.0001}};
  EXPECT_EQ(clean_shape({untidy, sliver}, 0.01), Shape{kSquare});
  // With a sliver as the outer ring nothing is left, even though the ring after it is usable.
  EXPECT_FALSE(clean_shape({sliver, untidy}, 0.01));
  EXPECT_FALSE(clean_shape({}, 0.01));
}

}  // namespace
}  // namespace qm
