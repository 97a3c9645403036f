/*
 * Checks how faces are found, divided and filled in as edges are drawn. Most tests draw on a 10 by
 * 10 square of area 100 and compare the areas that result, since a lost, doubled or wrongly cut
 * face shows up in them. Drawing goes through draw_edge, draw_polyline or draw_polygon; two tests
 * lay down bare edges first and call close_faces themselves. Other tests look at what a new face
 * inherits, which way it faces, and how rounding and distance from the origin are borne.
 */
#include "model/topology/close_faces.h"

#include <random>

#include <gmock/gmock.h>

#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/faces.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

using testing::DoubleNear;
using testing::Pointwise;

using Points = std::vector<Vec3>;

// Differs from the default attributes, so a face that was built anew without inheriting anything
// is told apart.
const FaceAttrs kPaint{.front_material = MaterialId{4}, .tag = TagId{2}};

/// A painted 10 by 10 square on the ground that faces up, as a newly drawn one would not.
Entities painted_square() {
  Entities entities;
  entities.faces.at_mut(add_face_outline(entities, rectangle_corners({0, 0}, {10, 10})).value()).attrs = kPaint;
  return entities;
}

// Sorted, so that the tests do not depend on the order in which faces are created; expected areas
// must be listed ascending.
std::vector<double> sorted_areas(const Entities& entities) {
  std::vector<double> areas;
  for (const auto& [id, face] : entities.faces) areas.push_back(face_area(entities, id).value());
  std::ranges::sort(areas);
  return areas;
}

// Repeats the first point at the end, without which draw_polyline would leave out the last side.
Points closed(Points points) {
  points.push_back(points.front());
  return points;
}

TEST(CloseFaces, DrawingOnAFaceDividesItAndKeepsItsPaintAndFacing) {
  const Points inner = closed(rectangle_corners({4, 4}, {6, 6}));
  // The areas follow from the shapes. For the cut beside a tied hole, the strip from x = 8 to 10
  // has 20, the inner square 4, and the rest 100 - 20 - 4 = 76. A dangling line divides nothing,
  // so its single area stays 100.
  const struct {
    const char* name;
    std::vector<Points> lines;
    std::vector<double> areas;
  } cases[] = {
      {"across", {{{3, 0, 0}, {3, 10, 0}}}, {30, 70}},
      {"dangling", {{{3, 0, 0}, {3, 5, 0}}}, {100}},
      {"a sliver", {{{0, 0.05, 0}, {10, 0.05, 0}}}, {0.5, 99.5}},
      {"a loop inside", {inner}, {4, 96}},
      {"a loop around a loop", {inner, closed(rectangle_corners({2, 2}, {8, 8}))}, {4, 32, 64}},
      {"two loops side by side", {inner, closed(rectangle_corners({6, 4}, {7, 6}))}, {2, 4, 94}},
      {"two loops corner to corner", {inner, closed(rectangle_corners({6, 6}, {7, 7}))}, {1, 4, 95}},
      {"a line to a hole", {inner, {{0, 5, 0}, {4, 5, 0}}}, {4, 96}},
      {"two lines to a hole", {inner, {{0, 5, 0}, {4, 5, 0}}, {{6, 5, 0}, {10, 5, 0}}}, {4, 48, 48}},
      {"a cut beside a tied hole", {inner, {{0, 5, 0}, {4, 5, 0}}, {{8, 0, 0}, {8, 10, 0}}}, {4, 20, 76}},
      {"a loop on a stalk", {{{0, 4, 0}, {4, 4, 0}}, inner}, {4, 96}},
      {"a loop touching the boundary", {closed({{5, 0, 0}, {6, 2, 0}, {4, 2, 0}})}, {2, 98}},
      {"a loop touching it twice", {closed({{5, 0, 0}, {6, 5, 0}, {5, 10, 0}, {4, 5, 0}})}, {10, 45, 45}},
  };
  for (const auto& [name, lines, areas] : cases) {
    SCOPED_TRACE(name);
    Entities entities = painted_square();
    for (const Points& line : lines) ASSERT_TRUE(draw_polyline(entities, line));
    EXPECT_SOUND(entities);
    EXPECT_THAT(sorted_areas(entities), Pointwise(DoubleNear(1e-9), areas));
    for (const auto& [id, face] : entities.faces) EXPECT_TRUE(face.attrs == kPaint && face.plane.normal == kUnitZ);
  }
}

TEST(CloseFaces, ReportsWhereEachNewFaceCameFrom) {
  Entities entities = painted_square();
  const FaceId old = entities.faces.ids().front();
  // Only the edges are laid down here, so that the call below does the dividing and its result can
  // be examined.
  const Loop loop = outline_loop(entities, rectangle_corners({4, 4}, {6, 6})).value();

  const FaceBuildResult result = close_faces(entities, face_edges({.outer = loop}));

  ASSERT_EQ(result.created.size(), 2u);
  EXPECT_EQ(face_area(entities, result.created[0]), 4);
  EXPECT_EQ(result.removed, std::vector{old});
  // The old face is gone, yet both new ones name it as their origin: the piece cut out as well as
  // the remainder around it.
  EXPECT_EQ(result.origin, (std::map<FaceId, FaceId>{{result.created[0], old}, {result.created[1], old}}));
}

TEST(CloseFaces, ASplitLeavesOpenHolesOpenAndLooseLoopsCovered) {
  Entities entities;
  const std::vector<Points> holes{rectangle_corners({1, 1}, {2, 2})};
  ASSERT_TRUE(add_face_outline(entities, rectangle_corners({0, 0}, {10, 10}), holes));
  ASSERT_TRUE(outline_loop(entities, rectangle_corners({7, 7}, {9, 9})));

  // Left of the cut lie 50 less the open hole of 1, which must not be filled, so 49. Right of it
  // lie 50 less the loose loop of 4, which gets a face of its own, so 46 and 4.
  ASSERT_TRUE(draw_edge(entities, {5, 0, 0}, {5, 10, 0}));

  EXPECT_EQ(sorted_areas(entities), (std::vector<double>{4, 46, 49}));
}

TEST(CloseFaces, AFaceIsNotLostToEdgesThatWereMovedAcrossIt) {
  Entities entities = painted_square();
  const Loop crossing = outline_loop(entities, Points{{0, 10, 0}, {-5, 20, 0}, {5, 20, 0}}).value();
  // The edge from {15, 5, 0} back to {0, 10, 0} now runs over the square and passes its right side
  // at a height of about 6.67.
  move_vertex(entities, loop_vertices(entities, crossing)[2], {15, 5, 0});

  ASSERT_OK(draw_edge(entities, {0, 3, 0}, {10, 3, 0}));

  double painted = 0;
  for (const auto& [id, face] : entities.faces) painted += face.attrs == kPaint ? face_area(entities, id).value() : 0;
  // A lower bound only: what matters is that no painted area goes missing, however the region ends
  // up divided.
  EXPECT_GE(painted, 100);
  EXPECT_SOUND(entities);
}

TEST(CloseFaces, ALoopAroundIslandsHasOnlyTheOutermostAsHoles) {
  Entities entities;
  // Drawn from the inside out, so each new loop surrounds the ones before it. The last has 100 -
  // 36 = 64; taking the innermost square as a hole too would give 60.
  for (const double margin : {4, 2, 0})
    ASSERT_TRUE(draw_polygon(entities, rectangle_corners({margin, margin}, {10 - margin, 10 - margin})));
  EXPECT_EQ(sorted_areas(entities), (std::vector<double>{4, 32, 64}));
}

TEST(CloseFaces, ALoopInAnEmptiedRegionDoesNotFillThatRegion) {
  Entities entities = painted_square();
  remove_face(entities, entities.faces.ids().front());
  // The triangle touches the bottom side at {5, 0, 0}, which ties it to the square's outline.
  // Still only its own area of 2 may be filled, not the 98 around it.
  ASSERT_TRUE(draw_polygon(entities, Points{{5, 0, 0}, {6, 2, 0}, {4, 2, 0}}));
  EXPECT_EQ(sorted_areas(entities), std::vector<double>{2});
}

TEST(CloseFaces, ANewFaceLooksDownOnTheGroundUpElsewhereAndOtherwiseLikeItsNeighbour) {
  Entities entities;
  const auto normal_of = [&](const Points& corners) {
    return entities.faces.at(draw_polygon(entities, corners).value().face.value()).plane.normal;
  };
  EXPECT_EQ(normal_of(rectangle_corners({0, 0}, {10, 10})), -kUnitZ);
  EXPECT_EQ(normal_of(rectangle_corners({10, 0}, {0, 10}, 5)), kUnitZ);
  // The next rectangle shares the side at x = 10 with this one. Once this face is turned down, the
  // neighbour must follow it rather than the rule for faces above the ground.
  flip_face(entities, entities.faces.ids().back());
  EXPECT_EQ(normal_of(rectangle_corners({10, 0}, {20, 10}, 5)), -kUnitZ);
}

TEST(CloseFaces, WallsThatMeetAtASlightAngleAllClose) {
  constexpr int kSides = 500;
  Entities entities;
  const Points base = regular_corners({}, 1000, kSides);
  // Gathers the base, the uprights and the rim, so that one call to close_faces has to find every
  // wall together.
  std::vector<EdgeId> edges = face_edges({.outer = outline_loop(entities, base).value()});
  for (const Vec3& corner : base)
    edges.push_back(add_segment(entities, corner, corner + kUnitZ * 50).value().created[0]);
  const Loop rim = outline_loop(entities, regular_corners({0, 0, 50}, 1000, kSides)).value();
  for (const EdgeUse use : rim) edges.push_back(use.edge);

  // Neighbouring walls turn by only 360 / 500 = 0.72 degrees and must still not be taken for one
  // plane. The two extra faces are the floor and the top.
  EXPECT_EQ(close_faces(entities, edges).created.size(), kSides + 2u);
}

TEST(CloseFaces, NoDrawingLosesAreaOrCoversItTwice) {
  for (unsigned seed = 0; seed < 60; ++seed) {
    std::mt19937 random(seed);
    // Odd seeds place points on a grid of whole units, where they often meet corners, sides and
    // each other. Even seeds use a grid of 0.01, which gives slivers and near misses.
    const unsigned steps = seed % 2 ? 10 : 1000;
    Entities entities = painted_square();
    for (int shape = 0; shape < 8; ++shape) {
      Points points(2 + random() % 3);
      for (Vec3& point : points) point = Vec3{random() % (steps + 1) * 10.0, random() % (steps + 1) * 10.0, 0} / steps;
      (void)draw_polyline(entities, random() % 2 ? closed(points) : points);
      // All points lie within the square, so its area has to stay 100 whatever is drawn. Checking
      // after each shape names the first one that breaks it.
      ASSERT_NEAR(total_area(entities), 100, 0.02) << "seed " << seed << ", shape " << shape;
    }
    EXPECT_SOUND(entities);
  }
}

TEST(CloseFaces, ASlantedFaceIsDividedByRoundedPointsAndFarFromTheOrigin) {
  const Vec3 along{std::cos(0.54), std::sin(0.54), 0};
  // A unit vector at right angles to along, as 0.28 and 0.96 squared add up to 1, so lengths and
  // areas on the wall equal those in the flat drawing.
  const Vec3 up = Vec3{-along.y, along.x, 0} * 0.28 + kUnitZ * 0.96;
  const struct {
    Vec3 corner;
    double rounding;
  } sites[] = {{{}, 1e-3}, {{900, 400, 0}, 1e-4}, {{900, 400, 0}, 1e-3}, {{6e6, 8e6, 0}, 1e-9}};
  // At 8e6 neighbouring doubles lie about 9e-10 apart, so at the last site a rounding of 1e-9 is
  // nearly as fine as the numbers allow.
  for (const auto& [corner, rounding] : sites) {
    SCOPED_TRACE(testing::Message() << "at " << corner.x << ", rounded to " << rounding);
    // Lifts flat points onto the leaning wall, then rounds each coordinate to a multiple of step,
    // which leaves them slightly off its plane.
    const auto on_wall = [&](Points points, double step) {
      for (Vec3& p : points) {
        const Vec3 steps = (corner + along * p.x + up * p.y) / step;
        p = Vec3{std::round(steps.x), std::round(steps.y), std::round(steps.z)} * step;
      }
      return points;
    };
    Entities entities;
    const FaceId wall = add_face_outline(entities, on_wall(rectangle_corners({0, 0}, {400, 100}), 1e-9)).value();
    entities.faces.at_mut(wall).attrs = kPaint;

    std::size_t faces = 1;
    // The order matters, as each line has to add exactly one face. The second square shares a side
    // with the first, and the short line at y = 45 cuts the first square, which must exist by
    // then.
    for (const Points& line :
         {closed(rectangle_corners({20, 30}, {40, 60})), closed(rectangle_corners({40, 30}, {70, 60})),
          closed(regular_corners({150, 50, 0}, 5, 24)), Points{{20, 45, 0}, {40, 45, 0}},
          Points{{300, 0, 0}, {300, 100, 0}}}) {
      ASSERT_OK(draw_polyline(entities, on_wall(line, rounding)));
      EXPECT_EQ(entities.faces.size(), ++faces);
      EXPECT_NEAR(total_area(entities), 40'000, 1) << faces;
    }
    EXPECT_SOUND(entities);
    for (const auto& [id, face] : entities.faces) EXPECT_TRUE(face.attrs == kPaint);
  }
}

}  // namespace
}  // namespace qm
