/*
 * Runs the push/pull, move, rotate, scale and flip commands on small models and checks the
 * geometry, the selection and the attributes they leave behind. Expected values follow from the
 * sizes of the shapes, with volumes and bounds standing in for a full comparison. Several tests
 * chain commands, so a later one works on what the earlier one selected. The last test collects
 * the refusals and their exact words.
 */
#include "engine/editing/transforms.h"
#include "engine/tests/command_expectations.h"
#include "model/components/glue.h"
#include "model/core/face_uv.h"
#include "model/core/materials.h"
#include "model/tests/fixtures/placing.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

TEST(PushPullCommand, ExtrudesStretchesOrLeavesAFaceBehind) {
  TestSession s;
  const BoxFaces box = s.box({0, 0, 0}, {10, 10, 10});
  // The pocket is 4 by 4 and 5 deep, which takes 80 from the 1000 of the box.
  s.run("pushpull", {{"face", s.rectangle_on(box.top, {2, 2}, {4, 4})}, {"distance", -5}});
  EXPECT_NEAR(s.volume(), 1000 - 80, 1e-9);

  s.run("select", {{"id", box.east}});
  // Stretching moves the face itself and keeps its id, so it stays selected for the next call,
  // which names no face. The box grows to 20 long and 2000 in volume, less the pocket.
  EXPECT_EQ(s.run("pushpull", {{"face", "selected"}, {"distance", 10}, {"stretch", true}}).at("face"), Json(box.east));
  EXPECT_NEAR(s.volume(), 2000 - 80, 1e-9);

  const Json storey = s.run("pushpull", {{"distance", 7}, {"new_face", true}});
  // With `new_face` the starting face stays behind at x = 20, and the one that moved ends 7
  // further on at 27.
  EXPECT_EQ(face_bounds(s.entities(), s.id<FaceId>(storey.at("start_face"))).max.x, 20);
  EXPECT_EQ(face_bounds(s.entities(), s.id<FaceId>(storey.at("face"))).min.x, 27);
  EXPECT_EQ(s.last_pushpull, 7);
}

TEST(TransformCommands, ArraysPlaceEveryCopyAndSelectTheLast) {
  TestSession s;
  const EdgeId post = s.edge({10, 0, 0}, {10, 0, 5});
  // `divide` splits the vector among the copies: 30 over 3 puts them 10 apart, at 20, 30 and 40.
  // With `array` the vector would be the step from one copy to the next.
  const Json row = s.run("move", {{"id", post}, {"vector", Vec3{30, 0, 0}}, {"divide", 3}});
  for (const double x : {10, 20, 30, 40}) EXPECT_TRUE(has_vertex(s, {x, 0, 5}));
  EXPECT_EQ(Json(s.selection), row.at("ids"));
  EXPECT_EQ(entity_set_bounds(s, s.selection), (Aabb{{40, 0, 0}, {40, 0, 5}}));

  // No centre is given, so the post at x = 40 turns about the origin, a further 90 degrees for
  // each copy. That adds three edges to the four in the row.
  s.run("rotate", {{"angle", 90}, {"array", 3}});
  for (const Vec3& top : {Vec3{0, 40, 5}, Vec3{-40, 0, 5}, Vec3{0, -40, 5}}) EXPECT_TRUE(has_vertex(s, top));
  EXPECT_EQ(s.entities().edges.size(), 7);
}

TEST(TransformCommands, CopiesThatOverlapTheOriginalAreAllWhole) {
  TestSession s;
  s.run("move", {{"id", s.edge({0, 0, 0}, {10, 0, 0})}, {"vector", Vec3{4, 0, 0}}, {"array", 3}});
  EXPECT_TRUE(spans(s, {0, 0, 0}, {22, 0, 0}));
  // The copies start at 4, 8 and 12 and are 10 long, so they overlap and cut each other. The last
  // one must still be selected in all its pieces, from 12 to 22, including the stretch up to 14
  // that it shares with the copy from 4.
  EXPECT_EQ(entity_set_bounds(s, s.selection), (Aabb{{12, 0, 0}, {22, 0, 0}}));
}

TEST(TransformCommands, ACopiedCylinderStaysSmoothRoundAndTextured) {
  TestSession s;
  const Json base = s.run("circle", {{"center", Vec3{}}, {"radius", 5}}).at("face");
  const auto top = s.id<FaceId>(s.run("pushpull", {{"face", base}, {"distance", -10}}).at("face"));
  s.model.root.faces.at_mut(top).attrs.front_material = add_material(s.model.materials, "Oak", {}).value();
  const auto smooth_edges = [&] {
    return std::ranges::count_if(s.entities().edges.ids(),
                                 [&](EdgeId e) { return s.entities().edges.at(e).attrs.smooth; });
  };
  const std::size_t curves = s.entities().curves.size();
  // One smooth edge stands between each two neighbours of the 24 side faces. With the two circles
  // of 24 that makes 72 edges for a cylinder, which is the number selected after the copy.
  ASSERT_EQ(smooth_edges(), 24);

  s.run("select_all");
  s.run("move", {{"vector", Vec3{33, 0, 0}}, {"copy", true}});
  EXPECT_EQ(smooth_edges(), 48);
  EXPECT_EQ(s.entities().curves.size(), 2 * curves);
  EXPECT_EQ(s.selection.edges.size(), 72);
  const UvMap before = face_uv(s.entities(), top, FaceSide::Front).value();
  const UvMap after = face_uv(s.entities(), face_at_point(s.entities(), {33, 0, 10}).value(), FaceSide::Front).value();
  // The texture has to travel with the copy: the centre of its top, 33 further along x, reads the
  // same u as the centre of the original's top.
  EXPECT_NEAR(dot(Vec3{33, 0, 10} - after.origin, after.u), dot(Vec3{0, 0, 10} - before.origin, before.u), 1e-9);
}

TEST(TransformCommands, ACopyOfAWallHasItsOwnUnlockedWindow) {
  TestSession s;
  const FaceId wall = s.face(rectangle_corners({0, 0}, {10, 10}, 1));
  const InstanceId window = s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({4, 4, 1}));
  definition_mut(s.model, s.entities().instances.at(window).definition).value()->behavior.glue_to = GlueTo::Any;
  glue_to_face(s.model, Owner::root(), window, wall).value();
  lock_instance(s, window);

  s.run("select_all");
  // Moving the selection would move the locked window with it, so that is refused. Copying leaves
  // the original where it is and therefore goes ahead.
  expect_refusals(s, {{"move", R"({"vector": [20,0,0]})", "cannot be changed (Edit > Unlock)"}});
  s.run("move", {{"vector", Vec3{20, 0, 0}}, {"copy", true}});
  const ComponentInstance& copy = s.entities().instances.at(*s.selection.instances.begin());
  EXPECT_FALSE(copy.locked);
  // The copy has to be glued to the copied wall, not to the one its original sits on. Only the
  // copies are selected now, so the first face is the new wall.
  EXPECT_EQ(copy.glued_to, *s.selection.faces.begin());
}

TEST(TransformCommands, EdgesFoldFacesByThemselvesAndFacesOnlyWhenAsked) {
  TestSession s;
  const BoxFaces box = s.box({0, 0, 0}, {10, 10, 10});
  Json twist{{"id", box.top}, {"angle", 20}, {"center", Vec3{5, 5, 0}}};
  // Turning the top alone would twist the four sides out of their planes. Folding splits each into
  // two triangles, so six faces become ten.
  EXPECT_EQ(s.error("rotate", twist), "geometry is not planar");
  twist["auto_fold"] = true;
  s.run("rotate", twist);
  EXPECT_EQ(s.entities().faces.size(), 10);

  s.run("undo");
  // Raising one corner tilts only the top, which folds in two and gives seven faces. The two sides
  // at that corner are upright and stay flat, as the corner moves within their planes.
  s.run("move", {{"id", find_vertex_at(s.entities(), {10, 10, 10}).value()}, {"vector", Vec3{0, 0, 3}}});
  EXPECT_EQ(s.entities().faces.size(), 7);
}

TEST(TransformCommands, MirroredSolidsKeepTheirPaintedFrontsOutward) {
  struct Case {
    std::string_view command;
    std::string_view arguments;
    double volume;
    Vec3 on_painted_face;
  };
  // A flip without a centre goes about the middle of the selection, so the east face lands at x =
  // 0. About x = 5 the copy spans 9 to 10 with its east face at 9, and the volume doubles. The
  // last copy falls exactly on the original, so the volume stays 6.
  const Case cases[]{
      {"scale", R"({"factor": -1})", 6, {-1, -1, -1}},
      {"scale", R"({"factor": [-2, "a", 1, 1]})", 12, {-2, 1, 1}},
      {"flip", R"({"axis": "Red"})", 6, {0, 1, 1}},
      {"flip", R"({"axis": "x", "center": [5,0,0], "copy": true})", 12, {9, 1, 1}},
      {"flip", R"({"axis": "blue", "copy": true})", 6, {1, 1, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.arguments);
    TestSession s;
    const FaceId east = s.box({0, 0, 0}, {1, 2, 3}).east;
    const MaterialId red = add_material(s.model.materials, "Red", {}).value();
    s.model.root.faces.at_mut(east).attrs.front_material = red;
    s.run("select_all");
    s.run(c.command, json::parse(c.arguments).value());
    EXPECT_TRUE(is_closed_shell(s.entities()));
    // Mirroring reverses the way a face's corners run. The volume only comes out positive if the
    // faces are turned back outward, and the paint must then still be on the front.
    EXPECT_NEAR(s.volume(), c.volume, 1e-9);
    EXPECT_EQ(s.entities().faces.at(face_at_point(s.entities(), c.on_painted_face).value()).attrs.front_material, red);
  }
}

TEST(TransformCommands, AMirroredCopyDoesNotTurnOverAFaceThatItCuts) {
  TestSession s;
  const FaceId floor = s.face(rectangle_corners({0, 0}, {10, 10}, 1));
  const Vec3 normal = s.entities().faces.at(floor).plane.normal;
  // The edge at x = -5 is mirrored to x = 5 and reaches past the floor on both sides, so it cuts
  // the floor fully in two.
  s.run("flip", {{"id", s.edge({-5, -1, 1}, {-5, 11, 1})}, {"axis", "red"}, {"center", Vec3{}}, {"copy", true}});
  ASSERT_EQ(s.entities().faces.size(), 2);
  for (const auto& [id, face] : s.entities().faces) EXPECT_GT(dot(face.plane.normal, normal), 0);
}

TEST(TransformCommands, AGroupOfGroupsFlipsAboutItsOwnCentre) {
  TestSession s;
  s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({10, 0, 0}));
  s.box_group({0, 0, 0}, {4, 1, 1}, mat4_translation({20, 0, 0}));
  s.run("select_all");
  s.run("make_group");
  s.run("flip", {{"axis", "red"}});
  // The groups fill 10 to 11 and 20 to 24, so the middle is at 17 and the flip swaps their places
  // within the same bounds. Turning each about its own middle, or about the origin, would not do
  // that.
  EXPECT_TRUE(spans(s, {10, 0, 0}, {24, 1, 1}));
}

TEST(TransformCommands, RefuseWhatMakesNoSense) {
  TestSession s;
  expect_refusals(s, {{"move", R"({"vector": [1,0,0]})", "nothing selected (pass `ids` or select something)"},
                      {"move", R"({"vector": [1,0,0], "id": "e9"})", "entity not found: e9"}});
  // Something has to be selected for the argument checks to be reached. An instance without
  // geometry also gives the flip a selection with no extent.
  s.run("select", {{"id", put_instance(s.model, Owner::root(), put_definition(s.model))}});
  expect_refusals(s,
                  {
                      {"move", R"({"vector": [1,0,0], "array": 1001})", "`array`/`divide` must be 1…1000"},
                      {"rotate", R"({"angle": 9, "array": 2, "divide": 2})", "pass `array` or `divide`, not both"},
                      {"rotate", R"({"angle": 2e6})", "`angle` out of range"},
                      {"rotate", R"({"angle": 9, "axis": [0,0,0]})", "`axis` must be a non-zero vector"},
                      {"scale", R"({"factor": [1, 2]})", "`factor` must be a non-zero number or [fx, fy, fz]"},
                      {"flip", R"({"axis": "purple"})", R"(`axis` must be red, green or blue, got "purple")"},
                      {"flip", R"({"axis": "y"})", "the selection has no extent"},
                      {"pushpull", R"({"face": "e3", "distance": 1})", R"(`face`: "e3" is not a face id like "f12")"},
                      {"pushpull", R"({"distance": 1})", "pass `face` or select exactly one face"},
                  });
}

}  // namespace
}  // namespace qm
