/*
 * Moves parts of small models with transform_geometry and checks what becomes of the geometry that
 * the moved corners end up touching. The tests build an Entities value, select corners, edges,
 * faces or instances, apply one matrix, then look at counts, areas, volumes and texture positions.
 * Corners that land on others are merged, edges that meet a vertex are split, and faces bent out
 * of their plane are refused or, with Folding::On, cut into flat pieces. Entities are mostly found
 * again by position, because a move can merge or replace them.
 */
#include "model/edit/transform.h"

#include <gmock/gmock.h>

#include "model/core/face_uv.h"
#include "model/edit/arcs.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/tests/expectations.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

// Each point must already have a vertex, as the result of the lookup is unwrapped without a check.
EntitySet corners_at(const Entities& entities, std::initializer_list<Vec3> points) {
  EntitySet set;
  for (const Vec3& point : points) set.insert(find_vertex_at(entities, point).value());
  return set;
}

// The step is `to - from`, so `to` is where the corner is sent, and it may be an occupied
// position. Folding is off unless asked for, so a move that bends a face is refused by default.
ModelResult<> move_corner(Entities& entities, Vec3 from, Vec3 to, Folding folding = Folding::Off) {
  return transform_geometry(entities, corners_at(entities, {from}), mat4_translation(to - from), folding);
}

// Measures the point from the map's origin along its two axes. With the origin at zero and the
// axes along x and y, the point (2, 7, 10) reads (2, 7).
Vec2 texture_coords(const Entities& entities, FaceId face, Vec3 point) {
  const UvMap map = face_uv(entities, face, FaceSide::Front).value();
  return {dot(point - map.origin, map.u), dot(point - map.origin, map.v)};
}

Entities cube() {
  Entities entities;
  add_box(entities, {0, 0, 0}, {10, 10, 10});
  return entities;
}

TEST(Transform, ALoneEdgeFoldedOntoItsOtherEndLeavesNothing) {
  Entities e;
  ASSERT_OK(draw_edge(e, {0, 0, 0}, {10, 0, 0}));
  ASSERT_OK(move_corner(e, {10, 0, 0}, {0, 0, 0}));
  EXPECT_TRUE(e.empty());
}

TEST(Transform, RaisingTheTopStretchesTheSides) {
  Entities e = cube();
  EntitySet top;
  top.insert(face_at_point(e, {5, 5, 10}).value());
  ASSERT_OK(transform_geometry(e, top, mat4_translation({2, 0, 5})));
  EXPECT_SOUND(e);
  EXPECT_EQ(e.faces.size(), 6);
  // The base stays 10 by 10 and the height grows to 15, giving 1500. The sideways shift of 2 only
  // shears the box and adds no volume.
  EXPECT_NEAR(signed_volume(e), 1500, 1e-9);
}

TEST(Transform, ARefusedMoveChangesNothing) {
  const Entities before = cube();
  const EntitySet all = select_all(before);
  const EntitySet corner = corners_at(before, {{0, 0, 10}});
  // Moving both ends by (5, 20) keeps the sides upright and flat, so planarity cannot be what
  // refuses it. The base corner goes from (0, 0) to (5, 20), past the side y = 10, and the base
  // outline then crosses itself.
  const EntitySet upright_edge = corners_at(before, {{0, 0, 10}, {0, 0, 0}});
  // The lone corner raised by 1 stays in the planes of its two upright sides, and only the top is
  // bent. The scale by 1e-5 is a regular matrix, but leaves edges of 10 just 1e-4 long.
  const struct {
    EntitySet selection;
    Mat4 transform;
    const char* error;
  } cases[] = {
      {all, mat4_translation({kInfinity, 0, 0}), "non-finite number"},
      {all, mat4_scale({1, 0, 1}), "degenerate geometry: singular transform"},
      {all, mat4_translation({1e9, 0, 0}), "value out of range"},
      {all, mat4_scale({1e-5, 1e-5, 1e-5}), "zero-length edge"},
      {{.vertices = {VertexId{999}}}, {}, "entity not found: v999"},
      {{.instances = {InstanceId{7}}}, {}, "entity not found: i7"},
      {corner, mat4_translation({0, 0, 1}), "geometry is not planar"},
      {upright_edge, mat4_translation({5, 20, 0}), "degenerate geometry: move would fold or invert a face"},
  };
  for (const auto& [selection, transform, error] : cases) {
    // Every case starts from a fresh copy, so that a change left by one refusal could not hide in
    // the next.
    Entities e = before;
    EXPECT_REFUSED(transform_geometry(e, selection, transform), error);
    EXPECT_TRUE(e == before) << error;
  }
}

TEST(Transform, InstancesMoveInTheirContainersFrame) {
  Entities e;
  const InstanceId id = e.take_id<InstanceId>();
  e.instances.insert(id, {.transform = mat4_translation({1, 0, 0})});
  ASSERT_OK(transform_geometry(e, {.instances = {id}}, mat4_scale({2, 2, 2})));
  // The new matrix is applied after the stored one: (1, 0, 0) is shifted to (2, 0, 0) and then
  // doubled to (4, 0, 0). In the other order the result would be (3, 0, 0).
  EXPECT_EQ(mat4_transform_point(e.instances.at(id).transform, {1, 0, 0}), (Vec3{4, 0, 0}));
}

TEST(Transform, TexturesStayInPlaceOnFacesThatMoveWhole) {
  Entities e = cube();
  const FaceId top = face_at_point(e, {5, 5, 10}).value();
  e.faces.at_mut(top).attrs.front_material = MaterialId{1};
  const Mat4 turn = mat4_rotation_about_line({3, 1, 0}, {1, 2, 3}, 0.7).value();
  ASSERT_OK(transform_geometry(e, select_all(e), turn));
  // On the unturned top, the point (2, 7, 10) has the texture position (2, 7). The map must turn
  // with the face for the moved point to read the same.
  EXPECT_LT(distance(texture_coords(e, top, mat4_transform_point(turn, {2, 7, 10})), {2, 7}), 1e-9);
  EXPECT_FALSE(e.faces.at(top).attrs.uv->back);
}

TEST(Transform, AFaceSurvivesWhenItsEdgeComesToPassThroughAVertex) {
  Entities e = cube();
  // Selected before the line is drawn, so the line stays where it is while the box rises.
  const EntitySet box = select_all(e);
  ASSERT_OK(draw_edge(e, {5, 0, 15}, {5, -10, 15}));
  ASSERT_OK(transform_geometry(e, box, mat4_translation({0, 0, 5})));
  EXPECT_SOUND(e);
  // The top edge from (0, 0, 15) to (10, 0, 15) now runs through the line's end and is split
  // there. Its two halves and the line make three edges.
  EXPECT_EQ(e.vertices.at(find_vertex_at(e, {5, 0, 15}).value()).edges.size(), 3);
  EXPECT_EQ(e.faces.size(), 6);
}

TEST(Transform, AnApexMovedOntoItsBaseSplitsItAndLeavesNoFace) {
  Entities e;
  ASSERT_OK(draw_polygon(e, std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {5, 5, 0}}));
  // The point (4, 0, 0) lies on the base, which is split into 0 to 4 and 4 to 10. The two moved
  // sides coincide with these halves and merge with them, so two edges remain and enclose nothing.
  ASSERT_OK(move_corner(e, {5, 5, 0}, {4, 0, 0}));
  EXPECT_SOUND(e);
  EXPECT_EQ(e.edges.size(), 2);
  EXPECT_TRUE(e.faces.empty());
}

TEST(Weld, AnEdgeMirroredOntoItsNeighbourLeavesNoEdgeListingTheFaceItLeft) {
  // A twelve-sided disc standing in the plane y = 30, with a line from the middle of one side.
  Entities e;
  ASSERT_OK(draw_arc(e, {{0, 30, 0}, kUnitY, kUnitZ, 20, 0, kTau}, 12));
  // The corner next to the top is 30 degrees on, at 20·sin 30° = 10 across and 20·cos 30° = 10√3
  // up.
  const double h = 10 * std::sqrt(3.0);
  const Vec3 top{0, 30, 20}, next{-10, 30, h}, middle = lerp(next, Vec3{-h, 30, 10}, 0.5);
  ASSERT_OK(draw_edge(e, middle, {40, 40, 20}));
  // Mirrored across x = 0, the side from the top folds onto its neighbour, and the line's foot lands on a far side.
  EntitySet moved = corners_at(e, {middle});
  moved.insert(edge_between(e, find_vertex_at(e, top).value(), find_vertex_at(e, next).value()).value());
  // The top lies on the mirror line and stays, while its neighbour goes from x = -10 to x = 10,
  // onto an existing corner.
  ASSERT_OK(transform_geometry(e, moved, mat4_scale_about_point({0, 30, 0}, {-1, 1, 1})));
  EXPECT_SOUND(e);
  EXPECT_NE(face_at_point(e, {0, 30, -10}), std::nullopt);
}

TEST(Weld, ATopEdgeLoweredOntoTheBaseMakesAWedge) {
  Entities e = cube();
  const FaceId top = face_at_point(e, {5, 5, 10}).value();
  // The edge stops 0.0005 above the base, close enough to be welded to it rather than left as a
  // sliver.
  ASSERT_OK(transform_geometry(e, corners_at(e, {{0, 0, 10}, {10, 0, 10}}), mat4_translation({0, 0, -9.9995})));
  EXPECT_SOUND(e);
  EXPECT_EQ(e.vertices.size(), 6);
  EXPECT_EQ(e.faces.size(), 5);
  EXPECT_TRUE(e.faces.contains(top));
  // Half of the cube's 1000. The check is fine enough to show that the corners took the base's
  // exact height, since a rest of 0.0005 would give 500.025.
  EXPECT_NEAR(signed_volume(e), 500, 1e-9);
}

TEST(Weld, ACollapsedHoleGoesAndItsFaceStays) {
  Entities e;
  const std::vector<std::vector<Vec3>> holes{{{2, 2, 0}, {6, 2, 0}, {4, 6, 0}}};
  const FaceId face =
      add_face_outline(e, std::vector<Vec3>{{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}}, holes).value();
  // The hole's third corner lands on its second, leaving no area to cut out, so the face is back
  // to its full 100.
  ASSERT_OK(move_corner(e, {4, 6, 0}, {6, 2, 0}));
  EXPECT_SOUND(e);
  EXPECT_EQ(face_area(e, face), 100);
}

TEST(Transform, ALawnSurvivesWhereverABedInItIsMoved) {
  const struct {
    const char* what;
    Vec3 step;
  } moves[] = {
      {"against its side", {0, -2, 0}},
      {"into its corner", {-2, -2, 0}},
      {"side to side with another bed", {2, 0, 0}},
      {"partly along another bed", {2, 1, 0}},
  };
  for (const auto& [what, step] : moves) {
    SCOPED_TRACE(what);
    Entities e;
    e.faces.at_mut(add_face_outline(e, rectangle_corners({0, 0}, {20, 10})).value()).attrs.front_material =
        MaterialId{1};
    ASSERT_OK(draw_polygon(e, rectangle_corners({7, 2}, {10, 5})));
    EntitySet bed;
    bed.insert(draw_polygon(e, rectangle_corners({2, 2}, {5, 5})).value().face.value());

    ASSERT_OK(transform_geometry(e, bed, mat4_translation(step)));
    EXPECT_SOUND(e);
    ASSERT_EQ(e.faces.size(), 3);
    // The point (15, 5) is clear of both beds after every move, so it finds the lawn even if its
    // id has changed.
    const FaceId lawn = face_at_point(e, {15, 5, 0}).value();
    EXPECT_NEAR(face_area(e, lawn).value(), 200 - 2 * 9, 1e-9);
    EXPECT_EQ(e.faces.at(lawn).attrs.front_material, MaterialId{1});
    EXPECT_EQ(e.faces.at(lawn).plane.normal, kUnitZ);
  }
}

TEST(Weld, AFaceBentByTheMergeIsFoldedOrRefusedButNeverLost) {
  Entities e = cube();
  EXPECT_REFUSED(move_corner(e, {0, 0, 10}, {0, 0, 0}), "geometry is not planar");
  ASSERT_OK(move_corner(e, {0, 0, 10}, {0, 0, 0}, Folding::On));
  EXPECT_SOUND(e);
  // The top becomes two triangles and the other five faces remain, two of them now triangles as
  // well.
  EXPECT_EQ(e.faces.size(), 7);
  for (const auto& [id, edge] : e.edges) EXPECT_EQ(edge.faces.size(), 2);
}

TEST(Fold, ALiftedCornerCutsItsFaceInTwoAndTheTextureStaysOnTheCorners) {
  Entities e = cube();
  e.faces.at_mut(face_at_point(e, {5, 5, 10}).value()).attrs.front_material = MaterialId{1};
  ASSERT_OK(move_corner(e, {10, 10, 10}, {10, 10, 16}, Folding::On));
  EXPECT_SOUND(e);
  // Lifting by 6 raises a triangle of area 50 by 2 on average, which adds 100. If the cut runs
  // through the lifted corner both triangles rise, giving 1200, otherwise one does, giving 1100.
  EXPECT_THAT(signed_volume(e), testing::AnyOf(testing::DoubleNear(1100, 1e-9), testing::DoubleNear(1200, 1e-9)));

  int pieces = 0;
  for (const auto& [id, face] : e.faces) {
    if (!face.attrs.front_material) continue;
    ++pieces;
    for (const Vec3& corner : loop_points(e, face.outer)) {
      EXPECT_LT(distance(texture_coords(e, id, corner), corner.xy()), 1e-9);
    }
  }
  EXPECT_EQ(pieces, 2);
}

TEST(Fold, PiecesCoverTheFaceWhicheverCornerIsLifted) {
  // With corners in the middle of straight sides, and a hole.
  const std::vector<Vec3> outer{{0, 0, 0}, {4, 0, 0}, {8, 0, 0}, {12, 0, 0}, {12, 6, 0}, {12, 12, 0}, {0, 12, 0}};
  const std::vector<std::vector<Vec3>> holes{{{3, 3, 0}, {5, 3, 0}, {7, 3, 0}, {7, 7, 0}, {3, 7, 0}}};
  Entities flat;
  ASSERT_OK(add_face_outline(flat, outer, holes));

  for (const auto& [id, vertex] : flat.vertices) {
    SCOPED_TRACE(id_text(id));
    Entities e = flat;
    ASSERT_OK(move_corner(e, vertex.position, vertex.position + Vec3{0, 0, 2}, Folding::On));
    EXPECT_SOUND(e);
    double plan_area = 0;
    // Area times the normal's z is the piece's area seen from above. The pieces add up to 144 - 16
    // only without gaps or overlaps, and a piece facing down would count as negative.
    for (const auto& [piece, face] : e.faces) plan_area += *face_area(e, piece) * face.plane.normal.z;
    EXPECT_NEAR(plan_area, 144 - 16, 1e-9);
    // Outline edges keep their ids from `flat` and border one piece. An edge that is new must be a
    // cut, with a piece on both sides.
    for (const auto& [edge, record] : e.edges) EXPECT_EQ(record.faces.size(), flat.edges.contains(edge) ? 1 : 2);
    // Triangulating 12 corners with one hole takes 12 + 2 - 2 = 12 triangles, so fewer faces means
    // some were joined.
    EXPECT_LT(e.faces.size(), 12) << "coplanar triangles are joined again";
  }
}

TEST(Fold, CornersInLineAcrossAFaceDoNotTearIt) {
  std::vector<Vec3> tee{{0, 0, 0},  {40, 0, 0},   {40, 40, 0},  {0, 40, 0},
                        {0, 30, 0}, {-10, 30, 0}, {-10, 20, 0}, {0, 20, 0}};
  // The triangles depend on the corner at which the outline starts.
  for (std::size_t start = 0; start < tee.size(); ++start) {
    // Each pass turns the list one step further, so all eight starting corners are tried.
    std::ranges::rotate(tee, tee.begin() + 1);
    Entities e;
    ASSERT_OK(add_face_outline(e, tee));
    ASSERT_OK(move_corner(e, {0, 20, 0}, {0, 20, 10}, Folding::On));
    // Only the eight outline edges may border a single face. A cut running past a corner in line
    // with it, such as (0, 30, 0), would leave further open edges.
    EXPECT_EQ(std::ranges::count_if(e.edges, [](const auto& entry) { return entry.second.faces.size() < 2; }),
              tee.size());
  }
}

TEST(Fold, AFineCircleFoldsThoughItsCornersAreAlmostInLine) {
  Entities e;
  ASSERT_OK(add_face_outline(e, regular_corners({}, 0.5, 200)));
  // With 200 corners, each stands only 0.5·(1 - cos 1.8°), about 0.00025, off the line between its
  // neighbours.
  ASSERT_OK(move_corner(e, {0.5, 0, 0}, {0.5, 0, 1}, Folding::On));
  EXPECT_SOUND(e);
  for (const auto& [id, edge] : e.edges) EXPECT_FALSE(edge.faces.empty());
}

}  // namespace
}  // namespace qm
