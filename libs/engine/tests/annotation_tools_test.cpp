/*
 * Drives the tools that add or erase annotations through clicks, drags, keys and typed values, and
 * then reads the model to see what was made. Most tests share a fixture whose slab offers known
 * corners, edge points and face points, so that expected results can be worked out by hand from
 * its coordinates. The suite's parameter tells whether a group is open, and so paths are compared
 * with `edit_path` rather than with an empty one. The circle test builds its own session, as it
 * needs a group with a scale and a turn.
 */
#include <cmath>

#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"
#include "model/core/walk.h"

namespace qm {
namespace {

using testing::HasSubstr;

/// A slab of 20 by 10 inches, 4 thick, away from the axes.
class AnnotationTools : public ToolTest {
 protected:
  static constexpr Vec3 kCorner{10, 10, 4};
  static constexpr Vec3 kNextCorner{30, 10, 4};
  static constexpr Vec3 kFarCorner{30, 20, 4};
  static constexpr Vec3 kOnEdge{14, 10, 4};
  static constexpr Vec3 kOnTop{16, 17, 4};

  std::size_t count() const { return s.model.annotations.items.size(); }

  // Relies on `next` being the id given last, so it finds the latest item only while that item
  // still exists: `at` throws once it is erased, and `std::get` throws if it is of another kind.
  template <class Kind>
  Kind newest() const {
    return std::get<Kind>(s.model.annotations.items.at(AnnotationId{s.model.annotations.next}).kind);
  }

  // Made anew for each test, before its body runs. This is the face at height 4, to which the area
  // text must attach.
  FaceId top = box({{10, 10, 0}, kFarCorner});
};

QM_TOOL_SUITE(AnnotationTools);

TEST_P(AnnotationTools, TheTapeLaysALineFromAnEdgeAndAPointFromAPoint) {
  s.start("tape_measure");
  s.drag(kOnEdge, kOnTop);
  EXPECT_TRUE(near(newest<GuideLine>().point, kOnTop));
  // The edge runs along x, and its guide may point either way along it, hence the absolute value.
  EXPECT_NEAR(std::abs(newest<GuideLine>().direction.x), 1, 1e-9);
  EXPECT_EQ(last_step(), "Tape Measure");

  s.click(kOnEdge);
  EXPECT_EQ(s.type_error("3"), "move the cursor off the line first");
  s.hover({23, 13, 4});
  // The pointer is 3 to the +y side of the edge at y = 10, so -5 lands on the other side, at y =
  // 5. The x of 23 comes from the pointer.
  s.type("-5");
  EXPECT_TRUE(near(newest<GuideLine>().point, {23, 5, 4}));

  s.click(kCorner);
  EXPECT_EQ(s.hover(kNextCorner).vcb_value, format_model_length(s, 20));
  // Two feet are 24 inches, measured from x = 10 towards the pointer: the point lands at 34, past
  // the corner at 30.
  s.type("2'");
  EXPECT_TRUE(near(newest<GuidePoint>().point, {34, 10, 4}));
  EXPECT_TRUE(near(newest<GuidePoint>().from.value(), kCorner));

  s.drag({13, 13, 4}, kFarCorner);
  EXPECT_THAT(s.press("Control").status, HasSubstr("measuring only"));
  s.drag(kCorner, kFarCorner);
  EXPECT_EQ(count(), 3u) << "a start on a face makes no guide, and neither does measuring only";
}

TEST_P(AnnotationTools, ALengthTypedAfterMeasuringOffersToResizeOnce) {
  s.start("tape_measure");
  EXPECT_EQ(s.type_error("40"), "measure a distance first");
  s.drag(kCorner, kNextCorner);
  // Escape ends the gesture but not the measurement, which the typed lengths below still refer to.
  s.press("Escape");
  EXPECT_EQ(s.type_error("-40"), "the new length must be positive");
  const auto request = std::get<ConfirmRequest>(s.type("40").request.value());
  EXPECT_THAT(request.message, HasSubstr(GetParam() ? "the active group" : "the model"));

  // The tool only asks; the model changes when the request's command runs. The measured 20 becomes
  // 40, a factor of 2, so the 20 by 10 by 4 slab grows to 40 by 20 by 8.
  s.run(request.command, request.params);
  const Aabb bounds = model_bounds(s.model);
  EXPECT_TRUE(near(bounds.max - bounds.min, {40, 20, 8}));
  EXPECT_FALSE(tool_view(s).request);
  EXPECT_EQ(s.type_error("50"), "measure a distance first") << "what was 20 long no longer is";
}

TEST_P(AnnotationTools, TheProtractorLaysATypedAngleOnTheSideOfThePointer) {
  s.start("protractor");
  s.click(kFarCorner);
  EXPECT_EQ(s.type_error("30"), "click the centre and the base line first");
  // A second click on the centre gives the base line no direction and is passed over; the next
  // corner then sets it towards -y.
  s.click(kFarCorner);
  s.click(kNextCorner);
  EXPECT_EQ(s.hover({10, 20, 4}).tooltip, "Angle -90.0°");
  // The slope 3:4 is 36.9 degrees and takes its sign from the pointer, which stands at -90.
  // Turning (0, -1) by -36.9 degrees gives (-0.6, -0.8).
  EXPECT_EQ(s.type("3:4").vcb_value, "-36.9");
  EXPECT_TRUE(near(newest<GuideLine>().point, kFarCorner));
  EXPECT_TRUE(near(newest<GuideLine>().direction, {-0.6, -0.8, 0}));
  EXPECT_EQ(last_step(), "Protractor");

  s.press("Left");
  for (const Vec3& point : {kCorner, kNextCorner}) s.click(point);
  s.type("90");
  EXPECT_NEAR(std::abs(newest<GuideLine>().direction.z), 1, 1e-9) << "the arrow stood the plane upright";
}

TEST_P(AnnotationTools, ADimensionTakesTwoPointsOrAnEdge) {
  s.start("dimension");
  // The repeated corner does not count as the second point. The last click lies 6 along the line
  // and 7 away from it, and only the 7 goes into the offset.
  for (const Vec3& point : {kCorner, kCorner, kNextCorner, kOnTop}) s.click(point);
  const auto between = newest<LinearDimension>();
  EXPECT_TRUE(near(between.start, kCorner) && near(between.end, kNextCorner));
  EXPECT_TRUE(near(between.offset, {0, 7, 0}));
  EXPECT_TRUE(between.attached.empty());

  // This point lies inside the edge at x = 30, so one click measures that whole edge of 10. The
  // offset is 16 - 30 = -14 in x, and the dimension is attached to the edge's path.
  s.click({30, 12, 4});
  EXPECT_EQ(s.hover(kOnTop).tooltip, format_model_length(s, 10));
  s.click(kOnTop);
  EXPECT_TRUE(near(newest<LinearDimension>().offset, {-14, 0, 0}));
  EXPECT_EQ(newest<LinearDimension>().attached.at(0).path, s.edit_path);
  EXPECT_EQ(last_step(), "Dimension");
}

TEST(DimensionTool, GivesACircleInATurnedScaledGroupItsSizeInTheWorld) {
  TestSession s;
  s.look_down();
  const Mat4 placed = mat4_translation({15, 15, 0}) * mat4_rotation(kUnitZ, 0.5).value() * mat4_scale({2, 2, 2});
  s.run("edit_group", {{"id", s.box_group({50, 50, 0}, {51, 51, 1}, placed)}});
  s.run("circle", {{"center", Vec3{}}, {"radius", 5}, {"segments", 4}});
  s.start("dimension");
  // The local radius 5 is doubled to 10, so the diameter reads 20. From the centre (15, 15) to the
  // pointer (33, 39) is (18, 24), direction (0.6, 0.8); the arrow therefore meets the circle at
  // (21, 23) and leaves a leader of (12, 16).
  s.click(mat4_transform_point(placed, {3.75, 1.25, 0}), {.shift = true});
  EXPECT_EQ(s.hover({33, 39, 0}).tooltip, "Ø" + format_model_length(s, 20));
  s.click({33, 39, 0});
  const auto made = std::get<RadialDimension>(s.model.annotations.items.at(AnnotationId{1}).kind);
  EXPECT_TRUE(near(made.at, {21, 23, 0}));
  EXPECT_TRUE(near(made.leader, {12, 16, 0}));
}

TEST_P(AnnotationTools, TextsArePlacedAndThenOfferedForEditing) {
  const auto edited = [](const ToolView& view) { return std::get<EditTextRequest>(view.request.value()); };
  s.start("text");
  s.click(kOnTop);
  const EditTextRequest area = edited(s.click(kFarCorner));
  // The top face is 20 by 10, so its area is 200.
  EXPECT_THAT(area.text, HasSubstr("200"));
  EXPECT_EQ(newest<Text>().attached, (Attachment{s.edit_path, top}));
  EXPECT_TRUE(near(newest<Text>().leader, kFarCorner - kOnTop));

  EXPECT_FALSE(s.click(kCorner).request);
  s.click(kNextCorner);
  EXPECT_FALSE(newest<Text>().attached) << "a corner is labelled for itself, and not for its edge";

  // A click on empty space needs no second one: the text is fixed to a place on the screen instead
  // of to a point in the model.
  EXPECT_EQ(edited(s.click({-25, -15, 0})), (EditTextRequest{"a3", "Text"}));
  EXPECT_EQ(newest<Text>().screen, (Vec2{150, 550}));

  // Clicks that hit an existing text open it again under its id, so the count stays at three.
  EXPECT_EQ(edited(s.click({-23, -16, 0})).id, "a3");
  EXPECT_EQ(edited(s.click(kFarCorner + Vec3{1, 0, 0})), area);
  EXPECT_EQ(count(), 3u);
}

TEST_P(AnnotationTools, TheEraserTakesShownLabelsAndGuidesAtAPlainPress) {
  s.run("add_guide", {{"point", Vec3{0, -20, 0}}, {"direction", kUnitX}});
  s.run("dimension", {{"start", kCorner}, {"end", kNextCorner}, {"offset", Vec3{0, -5, 0}}});
  const Vec3 by_guide{12, -20.4, 0};
  s.start("eraser");
  s.click(by_guide, {.shift = true});
  s.run("view_guides");
  s.click(by_guide);
  // Neither click took the guide: the first held Shift, and the second came while guides were
  // hidden. Both items are still there.
  EXPECT_EQ(count(), 2u);
  s.run("view_guides");
  s.click(by_guide);
  s.click({21, 5, 4});
  EXPECT_EQ(count(), 0u);
}

TEST_P(AnnotationTools, AxesTakeThreePointsThatAreNotInLine) {
  s.start("axes");
  for (const Vec3& point : {kNextCorner, kNextCorner, kCorner}) s.click(point);
  // The red axis runs from (30, 10, 4) towards -x, and (20, 10, 4) lies on it, so it cannot give
  // the second direction. The tool stays at this step, and the next click completes the axes.
  EXPECT_EQ(press_error({20, 10, 4}), "pick a point off the red axis");
  EXPECT_EQ(s.click(kFarCorner).status, "Select the origin.");
  const DrawingAxes& axes = s.model.annotations.axes;
  // The blue axis follows from the other two by the right-hand rule: -x cross y is -z.
  EXPECT_TRUE(near(axes.origin, kNextCorner) && near(axes.x, -kUnitX) && near(axes.y, kUnitY) && near(axes.z, -kUnitZ));
  EXPECT_EQ(last_step(), "Axes");
}

TEST_P(AnnotationTools, BlockLettersStandOnTheFaceWhereTheyWerePreviewed) {
  s.model.camera = {.eye = {20, -100, 30}, .target = {20, 10, 2}};
  s.run("text3d_options", {{"text", "H"}, {"height", 7}});
  // Seven high from 1.2 reaches 8.2, above the slab's top at 4. Both corners have y = 10 because
  // the depth is left at 0, which makes flat letters.
  const Aabb letter{{14, 10, 1.2}, {19, 10, 8.2}};
  s.start("text3d");
  Aabb previewed;
  for (const PreviewLine& line : s.hover(letter.min).preview.lines) previewed.add(line.a);
  EXPECT_TRUE(near(previewed, letter));

  s.click(letter.min);
  ASSERT_EQ(s.selection.instances.size(), 1u);
  InstancePath path = s.edit_path;
  path.push_back(*s.selection.instances.begin());
  // Bounds are taken of the new instance alone, since the slab would widen them.
  EXPECT_TRUE(near(model_bounds(s.model, SubtreeScope{path}), letter));
  EXPECT_EQ(last_step(), "3D Text");
}

}  // namespace
}  // namespace qm
