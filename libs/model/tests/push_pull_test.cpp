/*
 * Pushes, pulls, cuts and erases faces and edges of a cube and checks the solid that results. The
 * fixture builds the cube before each test and looks for faults in the container after it, and the
 * erasing and intersection tests are aliases of that same fixture. Signed volume shows both the
 * size and the facing, since an inside-out part counts negative. The counts of vertices, edges and
 * faces show whether leftover seams have merged away, a plain box being 8, 12 and 6.
 */
#include "model/edit/push_pull.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/erase.h"
#include "model/edit/intersection_edges.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// A cube of side 10 on the origin, made as a user makes it.
class PushPull : public testing::Test {
 protected:
  // Runs after each test, so a test that leaves the container faulty fails even if its own
  // expectations hold.
  void TearDown() override { EXPECT_EQ(first_fault(entities), ""); }

  FaceId rectangle(Vec3 corner, Vec3 u, Vec3 v) { return draw_rectangle(entities, corner, u, v).value().face.value(); }
  FaceId square_on_top(Vec2 corner, double side) {
    return rectangle(at_height(corner, 10), kUnitX * side, kUnitY * side);
  }
  // The call to value() unwraps a refusal, which a test using this helper does not expect. The
  // optional that remains is empty when the push leaves no face, as when a box is pushed flat or a
  // pocket breaks through.
  std::optional<FaceId> push(FaceId face, double distance) { return push_pull_face(entities, face, distance).value(); }
  Vec3 normal(FaceId face) const { return entities.faces.at(face).plane.normal; }
  std::array<size_t, 3> counts() const {
    return {entities.vertices.size(), entities.edges.size(), entities.faces.size()};
  }

  // Must stay declared before top: members are initialised in order of declaration, and the
  // initialiser of top draws into this container.
  Entities entities;
  // A face on the ground faces down, so up is its back.
  FaceId top = push(rectangle({0, 0, 0}, {10, 0, 0}, {0, 10, 0}), -10).value();
};

TEST_F(PushPull, ALoneFaceBecomesAnOutwardBoxEitherWay) {
  EXPECT_EQ(normal(top), kUnitZ);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 12, 6}));
  EXPECT_NEAR(signed_volume(entities), 1000, 1e-9);
  // The new square faces down, so a positive distance sinks it to z = -5 and the cap still faces
  // down. The box adds 2 * 2 * 5 = 20.
  EXPECT_EQ(normal(push(rectangle({20, 0, 0}, {2, 0, 0}, {0, 2, 0}), 5).value()), -kUnitZ);
  EXPECT_NEAR(signed_volume(entities), 1020, 1e-9);
}

TEST_F(PushPull, TheWallsOfAFloorPlanRiseAsAnOutwardSolid) {
  rectangle({20, 0, 0}, {10, 0, 0}, {0, 10, 0});
  rectangle({21, 1, 0}, {8, 0, 0}, {0, 8, 0});
  const auto has_hole = [&](FaceId id) { return !face_points(entities, entities.faces.at(id)).holes.empty(); };
  // Held in a variable because the iterator found in it is dereferenced below;
  // std::ranges::find_if on a temporary vector would return a dangling marker instead.
  const auto faces = entities.faces.ids();
  EXPECT_EQ(normal(push(*std::ranges::find_if(faces, has_hole), -5).value()), kUnitZ);
  // The inner square cuts the outer one into a ring of 100 - 64 = 36 and a floor. The raised ring
  // has four outer walls, four inner walls, a top and a bottom, which makes the 10 faces counted
  // next.
  EXPECT_NEAR(signed_volume(entities), 1000 + 36 * 5, 1e-9);
  EXPECT_EQ(entities.faces.size(), 6 + 10 + 1);  // the cube, the walls and the floor
}

TEST_F(PushPull, APanelOnTheRimOfABoxIsPushedOverItHalfByHalf) {
  const FaceId left = rectangle({0, 0, 10}, {5, 0, 0}, {0, 0, 2});
  const FaceId right = rectangle({5, 0, 10}, {5, 0, 0}, {0, 0, 2});
  // The normal's y is 1 or -1, so multiplying by it moves either half by +10 in y whichever way it
  // faces. Together they cover the box with a layer of 10 * 10 * 2 = 200, and the counts show that
  // no seam is left between the halves or above the old rim.
  for (const FaceId half : {left, right}) push(half, 10 * normal(half).y);
  EXPECT_NEAR(signed_volume(entities), 1200, 1e-9);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 12, 6}));
}

TEST_F(PushPull, ATileOfAGroundSheetMakesABlockOutwardEitherWay) {
  const Entities box = entities;
  // A sheet of three by three tiles beside the box, all on the ground and so facing down.
  const auto lay_sheet = [&] {
    // Starting again from the saved box keeps the block of one case out of the next.
    entities = box;
    for (const double x : {20, 30, 40})
      for (const double y : {0, 10, 20}) rectangle({x, y, 0}, {10, 0, 0}, {0, 10, 0});
  };
  const struct {
    const char* what;
    Vec2 tile;
  } tiles[] = {{"in the middle", {35, 15}}, {"on the rim", {25, 15}}, {"in a corner", {25, 5}}};
  for (const auto& [what, tile] : tiles) {
    for (const double distance : {-10, 10}) {
      SCOPED_TRACE(fmt::format("{} by {}", what, distance));
      lay_sheet();
      const auto cap = push(face_at_point(entities, at_height(tile, 0)).value(), distance);
      // The sheet lies at z = 0 and adds nothing; an inside-out block would count negative.
      EXPECT_NEAR(signed_volume(entities), 1000 + 1000, 1e-9);
      ASSERT_NE(cap, std::nullopt);
      EXPECT_EQ(normal(*cap), distance < 0 ? kUnitZ : -kUnitZ);
      for (const Vec3 wall : {Vec3{-5, 0, 0}, Vec3{5, 0, 0}, Vec3{0, -5, 0}, Vec3{0, 5, 0}}) {
        // The tile faces down, so -10 raises it to z = 10 and +10 sinks it to z = -10. Half the
        // distance with its sign turned is the mid-height of the walls, 5 or -5, and each offset
        // of 5 leads from the tile's centre to one wall.
        const Vec3 middle = at_height(tile, -distance / 2) + wall;
        EXPECT_EQ(normal(face_at_point(entities, middle).value()), vec3_normalize_checked(wall).value());
      }
    }
  }
}

TEST_F(PushPull, ATilePushedIntoASheetThatLooksUpSinksAsAPocket) {
  // A sheet of three by three tiles in the air faces up, and is seen from above like a floor.
  for (const double x : {20, 30, 40})
    for (const double y : {0, 10, 20}) rectangle({x, y, 50}, {10, 0, 0}, {0, 10, 0});
  const Entities sheet = entities;
  for (const Vec2 tile : {Vec2{35, 15}, Vec2{25, 15}}) {
    SCOPED_TRACE(fmt::format("tile at {} {}", tile.x, tile.y));
    entities = sheet;
    // A sheet off the ground can add to the signed volume though it encloses nothing, so the test
    // compares with the value before the push and not with 1000.
    const double volume = signed_volume(entities);
    const auto floor = push(face_at_point(entities, at_height(tile, 50)).value(), -10);
    ASSERT_NE(floor, std::nullopt);
    EXPECT_EQ(normal(*floor), kUnitZ);
    EXPECT_NEAR(face_bounds(entities, *floor).min.z, 40, 1e-12);
    // Its walls face the hollow, and so does everything that bounds it.
    EXPECT_NEAR(signed_volume(entities), volume - 1000, 1e-9);
    for (const Vec3 wall : {Vec3{-5, 0, 0}, Vec3{5, 0, 0}, Vec3{0, -5, 0}, Vec3{0, 5, 0}}) {
      // The offset has length 5, so dividing by it gives a unit vector, and the minus sign makes
      // it point into the hollow. Height 45 is halfway between the rim at 50 and the floor at 40.
      EXPECT_EQ(normal(face_at_point(entities, at_height(tile, 45) + wall).value()), -wall / 5);
    }
  }
}

TEST_F(PushPull, TheTopOfABoxWithoutAFloorIsPushedIntoIt) {
  remove_face(entities, face_at_point(entities, {5, 5, 0}).value());
  EXPECT_EQ(push(top, -4), top);
  // One face fewer than a whole box: with the floor gone, the top still slides down to z = 6 and
  // the walls shorten with it, with no new faces.
  EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 12, 5}));
  EXPECT_NEAR(face_bounds(entities, top).min.z, 6, 1e-12);
}

TEST_F(PushPull, ABoxStretchesAndKeepsItsIds) {
  const auto faces = entities.faces.ids();
  EXPECT_EQ(push(top, -4), top);
  // Compares the whole id list, so no side may be replaced by a new face while the box shrinks to
  // a height of 6.
  EXPECT_EQ(entities.faces.ids(), faces);
  EXPECT_NEAR(signed_volume(entities), 600, 1e-9);
}

TEST_F(PushPull, RefusalsChangeNothing) {
  const Entities before = entities;
  EXPECT_EQ(push_pull_face(entities, top, NAN).error(), ModelError::non_finite());
  EXPECT_EQ(push_pull_face(entities, top, 1e9 + 1).error(), ModelError::out_of_range());
  EXPECT_EQ(push_pull_face(entities, top, -0.001).error(), ModelError::zero_length_edge());
  EXPECT_EQ(push_pull_face(entities, FaceId{999}, 1).error().message(), "entity not found: f999");
  // The box is 10 high, so -10.5 would carry the top through the floor. Exactly -10 is allowed and
  // removes the box, as the next test shows.
  EXPECT_EQ(push_pull_face(entities, top, -10.5).error(), ModelError::push_pull_too_far());
  EXPECT_EQ(entities, before);
}

TEST_F(PushPull, PushingABoxFlatRemovesIt) {
  EXPECT_EQ(push(top, -10), std::nullopt);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{0, 0, 0}));
}

TEST_F(PushPull, APocketRemovesItsVolumeAndABlockAddsIts) {
  EXPECT_EQ(normal(push(square_on_top({1, 1}, 4), -5).value()), kUnitZ);
  EXPECT_NEAR(signed_volume(entities), 1000 - 80, 1e-9);
  push(square_on_top({6, 6}, 2), 3);
  EXPECT_NEAR(signed_volume(entities), 1000 - 80 + 12, 1e-9);
  // The pocket takes 4 * 4 * 5 = 80 and the block adds 2 * 2 * 3 = 12. Each brings four walls and
  // a floor or top, so 6 + 5 + 5 = 16 faces.
  EXPECT_EQ(entities.faces.size(), 16);
}

TEST_F(PushPull, APocketOnRoundedPointsFarFromTheOriginKeepsItsFloor) {
  entities = {};
  add_box(entities, {900, 900, 0}, {910, 910, 10});
  // Two corners lie 0.0004 above and below the top at z = 10, so the outline is not quite flat.
  // The volume below is compared with a tolerance of 1 for the same reason.
  const std::vector<Vec3> corners{{902, 902, 10.0004}, {906, 902, 10}, {906, 906, 9.9996}, {902, 906, 10}};

  EXPECT_NE(push(draw_polygon(entities, corners).value().face.value(), -5), std::nullopt);

  EXPECT_EQ(entities.faces.size(), 11);
  EXPECT_NEAR(signed_volume(entities), 1000 - 80, 1);
}

TEST_F(PushPull, APushToTheFarSideMakesAHole) {
  EXPECT_EQ(push(square_on_top({2, 2}, 4), -10), std::nullopt);
  EXPECT_NEAR(signed_volume(entities), 1000 - 160, 1e-9);
  // The hole adds 8 vertices, 12 edges and 4 walls to the box. It has no floor, which is why the
  // push returns no face.
  EXPECT_EQ(counts(), (std::array<size_t, 3>{16, 24, 10}));
}

TEST_F(PushPull, APocketBecomesAHoleWhenTheFarSideIsPushedOntoIt) {
  push(square_on_top({1, 1}, 1), -3);
  // The pocket's floor is at z = 7, and pushing the underside up by 7 meets it there. What is left
  // is 3 high: 300 less a hole of 1 * 1 * 3.
  push(face_at_point(entities, {5, 5, 0}).value(), -7);
  EXPECT_NEAR(signed_volume(entities), 300 - 3, 1e-9);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{16, 24, 10}));
}

TEST_F(PushPull, APocketDeepenedToTheFarSideBecomesAHole) {
  // Pushes of 3 and then 7 add up to the height of 10, and must give the same solid as one push of
  // 10.
  EXPECT_EQ(push(push(square_on_top({2, 2}, 4), -3).value(), -7), std::nullopt);
  EXPECT_NEAR(signed_volume(entities), 1000 - 160, 1e-9);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{16, 24, 10}));
}

TEST_F(PushPull, TakingAPocketOrABlockAwayGivesTheBoxBack) {
  const Entities box = entities;
  const struct {
    const char* what;
    double height;
    Vec3 on_face;
    double distance;
  } cases[] = {
      {"the pocket's floor, up to the rim", -3, {4, 4, 7}, 3},
      {"the pocket's wall, across it", -3, {2, 4, 9}, 4},
      {"the block's top, down to its foot", 3, {4, 4, 13}, -3},
      {"the block's side, through it", 3, {2, 4, 11}, -4},
  };
  for (const auto& [what, height, on_face, distance] : cases) {
    SCOPED_TRACE(what);
    entities = box;
    push(square_on_top({2, 2}, 4), height);
    push(face_at_point(entities, on_face).value(), distance);
    EXPECT_NEAR(signed_volume(entities), 1000, 1e-9);
    // The counts also prove that the square's outline is gone from the top. The sideways cases
    // move a wall from x = 2 across the full width of 4 to x = 6.
    EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 12, 6}));
  }
}

TEST_F(PushPull, ACornerNotchAndItsFillingGiveTheBoxBack) {
  const FaceId floor = push(square_on_top({0, 0}, 4), -5).value();
  EXPECT_NEAR(signed_volume(entities), 1000 - 80, 1e-9);
  // The notch is open on two sides, so it adds just a floor and two walls to the six faces; the
  // top and two sides become L-shaped.
  EXPECT_EQ(entities.faces.size(), 9);
  push(floor, 5);
  EXPECT_NEAR(signed_volume(entities), 1000, 1e-9);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 12, 6}));
}

TEST_F(PushPull, ALooseLineInTheWaySurvives) {
  const FaceId square = square_on_top({2, 2}, 4);
  // The line satisfies x + y = 4, so it runs over the square's corner at (2, 2). The upright edge
  // rising there from z = 10 to z = 15 meets it at z = 12.
  ASSERT_TRUE(draw_edge(entities, {-3, 7, 12}, {7, -3, 12}));
  push(square, 5);
  EXPECT_TRUE(find_vertex_at(entities, {-3, 7, 12}));
  EXPECT_TRUE(find_vertex_at(entities, {7, -3, 12}));
}

TEST_F(PushPull, AFineCircleKeepsEveryWallAndIsSmooth) {
  constexpr int kSegments = 500;
  entities = {};
  const ArcData circle = arc_data_new({}, kUnitZ, kUnitX, 1000, 0, kTau).value();
  const FaceId cap = push(draw_arc(entities, circle, kSegments).value().face.value(), -10).value();
  EXPECT_EQ(entities.faces.size(), kSegments + 2);
  // The circle is a polygon of 500 triangles with two sides of 1000, so its area is 500 * 1e6 *
  // sin(kTau / 500) / 2, taken times the height of 10.
  EXPECT_NEAR(signed_volume(entities), 10 * kSegments * 1e6 * std::sin(kTau / kSegments) / 2, 1e-3);

  const Edge& rim = entities.edges.at(entities.faces.at(cap).outer[0].edge);
  EXPECT_EQ(entities.curves.at(rim.curve.value()).arc()->center, (Vec3{0, 0, 10}));
  // One soft edge for each segment, as many as there are upright edges between the walls.
  EXPECT_EQ(std::ranges::count_if(entities.edges, [](const auto& entry) { return entry.second.attrs.soft; }),
            kSegments);
}

TEST_F(PushPull, AnArcKeepsEveryWallThoughTheyAreAlmostInOnePlane) {
  entities = {};
  // Neighbouring walls differ by just 0.01 / 20 = 0.0005 radians, and must still not be merged as
  // one plane. The 24 faces are 20 curved walls, two straight ones along the lines to the origin,
  // and two caps.
  const ArcData arc{.radius = 1000, .end_angle = 0.01};
  ASSERT_TRUE(draw_arc(entities, arc, 20));
  ASSERT_TRUE(draw_polyline(entities, std::array{arc.point_at(0), Vec3{}, arc.point_at(arc.end_angle)}));
  push(entities.faces.ids().front(), -10);
  EXPECT_EQ(entities.faces.size(), 20 + 4);
  EXPECT_EQ(entities.curves.size(), 2);
  EXPECT_TRUE(is_closed_shell(entities));
}

using Erase = PushPull;

TEST_F(Erase, ADividingEdgeLeavesOneFaceAndStraightEdges) {
  const auto line = draw_edge(entities, {5, 0, 10}, {5, 10, 10}).value();
  // The same edge is named twice and must count once. Erasing it also has to remove the vertices
  // that the line's ends put into the rim, or the counts would not return to 8 and 12.
  const EdgeId twice[]{line[0], line[0]};
  EXPECT_EQ(erase_edges(entities, twice), 1);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 12, 6}));
  EXPECT_NEAR(signed_volume(entities), 1000, 1e-9);
}

TEST_F(Erase, AMergedFaceKeepsItsPaintAndFacingWhereverTheEdgeWas) {
  // Cuts at 10, 15 and 20 of a length of 30 make the left part smaller, equal and larger, so the
  // result cannot depend on which part is the bigger.
  for (const double x : {10, 15, 20}) {
    entities = {};
    entities.faces.at_mut(add_face_outline(entities, rectangle_corners({0, 0}, {30, 10})).value())
        .attrs.front_material = MaterialId{1};
    ASSERT_TRUE(erase_edges(entities, draw_edge(entities, {x, 0, 0}, {x, 10, 0}).value()));
    const Face& merged = entities.faces.at(entities.faces.ids().at(0));
    EXPECT_EQ(merged.attrs.front_material, MaterialId{1}) << x;
    EXPECT_EQ(merged.plane.normal, kUnitZ) << x;
  }
}

TEST_F(Erase, ACornerEdgeTakesBothFaces) {
  const EdgeId corner = entities.faces.at(top).outer[0].edge;
  ASSERT_TRUE(erase_edges(entities, {&corner, 1}));
  // The top and the side that share the edge go with it. All 8 vertices stay, since each end still
  // has two other edges.
  EXPECT_EQ(counts(), (std::array<size_t, 3>{8, 11, 4}));
}

TEST_F(Erase, OneCutOfAHalvedRingLeavesTheRing) {
  const EntityId middle = square_on_top({3, 3}, 4);
  ASSERT_EQ(erase_geometry(entities, {&middle, 1}), 1);
  const auto first_cut = draw_edge(entities, {0, 5, 10}, {3, 5, 10}).value();
  const auto second_cut = draw_edge(entities, {7, 5, 10}, {10, 5, 10}).value();
  // The top is a ring after the middle is erased, and it takes both cuts to split it in two: five
  // other faces and two halves.
  ASSERT_EQ(entities.faces.size(), 7);

  ASSERT_TRUE(erase_edges(entities, first_cut));
  const FaceId ring = face_at_point(entities, {1, 1, 10}).value();
  EXPECT_NEAR(face_area(entities, ring).value(), 100 - 16, 1e-9);
  EXPECT_EQ(entities.faces.at(ring).inner.size(), 1);
  // With one cut gone, the ring lies on both sides of the other, which therefore stays as an edge
  // that bounds no face.
  EXPECT_TRUE(entities.edges.at(second_cut[0]).faces.empty());
}

TEST_F(Erase, ASideOfAnIslandFillsItsHole) {
  const EdgeId side = entities.faces.at(square_on_top({3, 3}, 4)).outer[0].edge;
  ASSERT_TRUE(erase_edges(entities, {&side, 1}));
  // The area is 100 and not 84: once one side is gone, the island's other three sides cut nothing
  // out of the top.
  EXPECT_NEAR(face_area(entities, face_at_point(entities, {5, 5, 10}).value()).value(), 100, 1e-9);
}

TEST_F(Erase, AVertexTakesItsEdgesAndTheirFaces) {
  const EntityId ids[]{find_vertex_at(entities, {0, 0, 0}).value(), FaceId{999}};
  // Counts the named entities that were found, so the unknown face adds nothing, nor do the three
  // edges and three faces that go with the corner.
  EXPECT_EQ(erase_geometry(entities, ids), 1);
  EXPECT_EQ(counts(), (std::array<size_t, 3>{7, 9, 3}));
}

using IntersectionEdges = PushPull;

TEST_F(IntersectionEdges, SplitEachOtherAndTheFacesTheyCross) {
  const Segment cuts[]{{{0, 0, 10}, {10, 10, 10}}, {{3, 3, 3}, {3, 3, 3}}, {{10, 0, 10}, {0, 10, 10}}};
  // The diagonals cross at the centre and split into four edges, while the cut of zero length adds
  // none. The top becomes four triangles, so there are 5 + 4 = 9 faces.
  EXPECT_EQ(add_intersection_edges(entities, cuts).value().size(), 4);
  EXPECT_EQ(entities.faces.size(), 9);
  EXPECT_NEAR(signed_volume(entities), 1000, 1e-9);
}

}  // namespace
}  // namespace qm
