/*
 * Checks the commands for resizing, guides, drawing axes, labels and 3D text. A test runs a
 * command and reads the outcome from its reply, from the model or from the last entry in the list
 * of annotations, so `newest` has to be called before another annotation is added. Precision is
 * set to 0 where a displayed length is compared, which keeps decimals out of the expected text.
 * Groups that are turned and doubled tell world sizes from local ones.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/near.h"
#include "model/terrain/stored_ground.h"

namespace qm {
namespace {

Vec3 point_of(const Json& point) { return {point.at(0), point.at(1), point.at(2)}; }

/// The newest annotation, as it is listed.
Json newest(TestSession& s) { return s.run("annotations").back(); }

const Json kDoubled{{"measured", 10}, {"length", 20}, {"confirm", true}};

TEST(ResizeModel, AsksFirstAndThenScalesAllThatHasAPlace) {
  TestSession s;
  s.box({1, 1, 0}, {10, 10, 10});
  s.run("hide", {{"id", s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({19, 0, 0}))}});
  s.run("dimension", {{"start", Vec3{1, 1, 0}}, {"end", Vec3{10, 1, 0}}});
  s.run("section_plane", {{"point", Vec3{0, 0, 5}}});
  s.run("axes", {{"origin", Vec3{1, 1, 0}}});
  s.run("add_scene");
  set_ground(s.model, Ground{{{0, 0, 1}, {9, 0, 2}, {0, 9, 3}}, {{0, 1, 2}}}).value();
  s.run("units", {{"precision", 0}});
  const Model before = s.model;

  // The measured distance from the origin to (0, 6, 8) is 10. A length that differs from it brings
  // up the question and changes nothing until `resize_model` is called with `confirm`.
  const Json question = s.run("tape_measure", {{"from", Vec3{}}, {"to", Vec3{0, 6, 8}}, {"length", 20}});
  EXPECT_EQ(question["message"], R"(Do you want to resize the model? 10" becomes 20".)");
  EXPECT_TRUE(s.model == before);

  s.run("resize_model", kDoubled);
  const Scene& scene = s.model.scenes.list.at(0);
  // The box of 9 by 9 by 10 doubles along each axis. The hidden group, the planes, the axes, the
  // scene, the camera and the ground must follow, or they would no longer fit the geometry.
  EXPECT_NEAR(s.volume(), 18 * 18 * 20, 1e-6);
  EXPECT_TRUE(near((*s.entities().instances.begin()).second.transform.translation(), {38, 0, 0}));
  EXPECT_EQ(newest(s)["display"], R"(18")");
  EXPECT_TRUE(near(s.model.sections.planes.at(SectionId{1}).origin, {0, 0, 10}));
  EXPECT_TRUE(near(s.model.annotations.axes.origin, {2, 2, 0}));
  EXPECT_EQ(scene.axes, s.model.annotations.axes);
  EXPECT_TRUE(near(s.model.camera.eye, before.camera.eye * 2));
  EXPECT_EQ(scene.camera, s.model.camera);
  EXPECT_TRUE(near(s.model.ground->positions.at(2), {0, 18, 6}));
  s.run("undo");
  // One undo takes back the whole resize, the parts outside the geometry included.
  EXPECT_TRUE(s.model == before);
}

TEST(ResizeModel, InAnOpenGroupScalesOnlyItsContents) {
  TestSession s;
  s.run("section_plane", {{"point", Vec3{0, 0, 5}}});
  s.run("edit_group", {{"id", s.box_group({0, 0, 0}, {1, 1, 1}, mat4_translation({10, 0, 0}))}});
  const Model before = s.model;
  s.run("resize_model", kDoubled);
  // The contents grow from the group's own origin, so the corner at (10, 0, 0) stays put. Camera
  // and section planes belong to the whole model and are left as they were.
  EXPECT_TRUE(spans(s, {10, 0, 0}, {12, 2, 2}));
  EXPECT_EQ(s.model.camera, before.camera);
  EXPECT_EQ(s.model.sections, before.sections);
}

TEST(Guides, LieWhereTheyWereMeasuredAndAreDeletedWithoutTheLabels) {
  TestSession s;
  s.run("text", {{"screen", {10, 20}}});
  // The point lies past the end of the edge, so the distance runs to the end at (10, 0, 0): 3 and
  // 4 give 5, where the endless line would give 4. The guide is parallel to the edge, and its sign
  // is left open.
  EXPECT_EQ(s.run("tape_measure", {{"edge", s.edge({0, 0, 0}, {10, 0, 0})}, {"to", Vec3{13, 4, 0}}})["distance"], 5);
  EXPECT_NEAR(std::abs(point_of(newest(s)["direction"]).x), 1, 1e-9);
  // Two equal points give no direction, so the guide is a mere point without a `from`.
  s.run("tape_measure", {{"from", Vec3{1, 2, 3}}, {"to", Vec3{1, 2, 3}}, {"guide", true}});
  EXPECT_EQ(newest(s)["from"], nullptr);
  // 1:1 is a slope of 45 degrees. The reference (1, 7, 0) is first flattened into the plane across
  // the normal, which leaves the x axis, and then turned towards z.
  s.run("protractor", {{"center", Vec3{}}, {"angle", "1:1"}, {"normal", -kUnitY}, {"reference", Vec3{1, 7, 0}}});
  EXPECT_TRUE(near(point_of(newest(s)["direction"]), Vec3{1, 0, 1} / std::sqrt(2.0)));
  s.run("add_guide", {{"point", Vec3{}}, {"direction", Vec3{0, 0, 5}}});
  EXPECT_EQ(newest(s)["direction"], Json(kUnitZ));

  EXPECT_EQ(s.run("view_guides")["show"], false);
  // Hidden guides are deleted too: two from the tape measure, one from the protractor and one from
  // `add_guide`. The label a1 remains.
  EXPECT_EQ(s.run("delete_guides")["count"], 4);
  EXPECT_THAT(s.error("delete_guides"), testing::EndsWith("there are no guides"));
  // A repeated id counts once, and one that names nothing is passed over.
  EXPECT_EQ(s.run("erase_annotations", {{"ids", {"a1", "a1", "a99"}}})["count"], 1);
}

TEST(Axes, StaySquareAndAreWhatCoordinatesAreToldIn) {
  TestSession s;
  s.run("units", {{"precision", 0}});
  EXPECT_TRUE(near(point_of(s.run("axes", {{"origin", Vec3{5, 0, 0}}, {"x", kUnitY}})["y"]), -kUnitX));
  // From the origin (5, 0, 0) the point is (-2, 1, 4) away. Red now runs along y and green along
  // -x, which reads as 1, 2, 4.
  EXPECT_EQ(s.run("text", {{"point", Vec3{3, 1, 4}}})["text"], R"((1", 2", 4"))");
  s.run("axes", {{"reset", true}});
  EXPECT_EQ(s.model.annotations.axes, DrawingAxes{});
}

TEST(Labels, InATurnedScaledGroupGiveTheSizesInTheWorld) {
  TestSession s;
  s.run("units", {{"precision", 0}});
  // Maps (x, y, z) to (100 - 2y, 2x, 2z). The edge of length 5 therefore runs from (100, 0, 0) to
  // (100, 10, 0) in the world, and its label sits at the midpoint (100, 5, 0).
  const Mat4 placed = mat4_from_axes({100, 0, 0}, kUnitY * 2, kUnitX * -2, kUnitZ * 2);
  const InstanceId yard = s.box_group({50, 50, 0}, {51, 51, 1}, placed);
  s.run("edit_group", {{"id", yard}});
  const EdgeId edge = s.edge({0, 0, 0}, {5, 0, 0});

  EXPECT_EQ(s.run("text", {{"entity", edge}})["text"], R"(10")");
  EXPECT_TRUE(near(point_of(newest(s)["point"]), {100, 5, 0}));
  // `<>` stands for the measured length. An empty text, as set below, brings the plain measurement
  // back.
  const Json line = s.run("dimension", {{"edge", edge}, {"text", "<> wide"}});
  EXPECT_EQ(line["text"], R"(10" wide)");
  EXPECT_TRUE(near(point_of(newest(s)["offset"]), {6, 0, 0}));
  EXPECT_EQ(newest(s)["attached"], Json::array({{{"path", {yard.value}}, {"id", {{"Edge", edge.value}}}}}));
  EXPECT_EQ(s.run("edit_text", {{"id", line["id"]}, {"text", ""}})["text"], R"(10")");

  const Json rim = s.run("circle", {{"center", Vec3{100, 100, 0}}, {"radius", 2}})["edges"][0];
  // The curve keeps its radius in the group's coordinates, so the dimension must show twice that
  // value.
  const double radius = s.entities().curves.at(*s.entities().edges.at(s.id<EdgeId>(rim)).curve).arc()->radius;
  s.run("dimension", {{"kind", "Diameter"}, {"edge", rim}});
  EXPECT_NEAR(newest(s)["radius"], 2 * radius, 1e-9);
  EXPECT_THAT(s.error("dimension", {{"kind", "radial"}, {"edge", edge}}), testing::EndsWith("of an arc or circle"));
}

TEST(Text3d, ExtrudedLettersAreSolidAndOutlinesHaveNoFaces) {
  TestSession s;
  // Height and depth are remembered for later calls but the text is not, which is why the next
  // call fails.
  s.run("text3d_options", {{"text", "unused"}, {"height", 7}, {"depth", 2}});
  EXPECT_EQ(s.error("text3d"), "3D Text needs some text");
  s.run("text3d", {{"text", "O"}, {"normal", -kUnitY}});
  EXPECT_TRUE(spans(s, {0, -2, 0}, {5, 0, 7}));
  const Entities& letter = s.model.definitions.at(DefinitionId{1}).entities;
  EXPECT_TRUE(is_closed_shell(letter));
  // A positive volume means that the faces of the closed letter look outwards.
  EXPECT_GT(signed_volume(letter), 0);
  EXPECT_EQ(s.run("text3d", {{"text", "O"}, {"filled", false}})["faces"], 0);
}

TEST(Construction, BadArgumentsAreRefused) {
  TestSession s;
  // Creates a1 as a guide, which the `edit_text` case below needs for its error.
  s.run("add_guide", {{"point", Vec3{}}});
  expect_refusals(
      s, {{"tape_measure", R"({"to": [0,0,0], "edge": "f1"})", R"(`edge`: "f1" is not an edge id like "e3")"},
          {"tape_measure", R"({"to": [0,0,0], "from": [0,0,0], "length": 5})", R"(longer than 0.001")"},
          {"resize_model", R"({"measured": 1, "length": 1e5, "confirm": true})", "a positive number in range"},
          {"protractor", R"({"center": [0,0,0], "angle": 1000001})", "`angle` out of range"},
          {"protractor", R"({"center": [0,0,0], "angle": 9, "reference": [0,0,1]})", "not be parallel to `normal`"},
          {"axes", R"({"origin": [0,0,0], "y": [2,0,0]})", "`x` and `y` must be non-zero and not parallel"},
          {"add_guide", R"({"point": [0,0,0], "direction": [0,0,0]})", "`direction` must be a non-zero vector"},
          {"dimension", R"({"arrow": ""})", "`arrow` must be closed, open, slash, dot or none"},
          {"dimension", R"({"start": [1,1,1], "end": [1,1,1]})", "the two points must differ"},
          {"dimension", R"({"kind": "radial", "center": [0,0,0], "radius": 0.001})", "`radius` must be positive"},
          {"text", R"({"screen": [10, "a"]})", "`screen` must be two numbers"},
          {"text", "{}", "`point`, `entity` or `screen` is required"},
          {"edit_text", R"({"id": "a1", "text": "x"})", "a1 is a guide; it has no text"},
          {"erase_annotations", R"({"ids": ["a1", 5]})", "5 is not an annotation id"},
          {"text3d_options", R"({"height": 0.02})", "for `text3d`: `height` must be a positive length"}});
}

}  // namespace
}  // namespace qm
