/*
 * Drives drawing tools with clicks, drags, keys and typed values, then compares the drawn
 * geometry, the shown text and the number of undo steps with values worked out by hand. Order
 * matters throughout: a typed value may place a pending point or change the shape just drawn, and
 * a change of that kind must not add an undo step. The suites are parameterised; with a true
 * parameter a shown position is in an open group's coordinates, while the expected extents stay
 * the same.
 */
#include "base/number_text.h"
#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"
#include "model/core/tolerances.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

using testing::EndsWith;
using testing::Not;
using testing::StartsWith;

class DrawingToolTest : public ToolTest {
 protected:
  std::size_t edges() const { return s.entities().edges.size(); }
  std::size_t faces() const { return s.entities().faces.size(); }

  void click_all(std::initializer_list<Vec3> points) {
    for (const Vec3& point : points) s.click(point);
  }

  /// Each entry must be refused for its reason.
  void expect_unusable(std::initializer_list<std::pair<std::string, std::string>> entries) {
    // The whole message is compared, so the reason must be complete. Entries go one after another
    // into the same tool, so a refused one must leave the state that the next expects.
    for (const auto& [text, reason] : entries) EXPECT_EQ(s.type_error(text), "can't use that value now: " + reason);
  }
};

class LineTool : public DrawingToolTest {
 protected:
  LineTool() { s.start("line"); }
};

QM_TOOL_SUITE(LineTool);

TEST_P(LineTool, AChainEndsWhenItMakesAFace) {
  // The repeated first point adds no segment, so three undo steps remain: two segments and the
  // closing one. The last click is about 0.22 from the start and is joined to it.
  click_all({{10, 10, 0}, {10, 10, 0}, {30, 14, 0}, {22, 30, 0}});
  EXPECT_EQ(s.click({10.2, 10.1, 0}).status, "Select start point.");
  EXPECT_EQ(faces(), 1u);
  EXPECT_EQ(s.undo.size(), 3u);
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 30, 0}}));
}

TEST_P(LineTool, ALengthChangesTheLastSegmentUntilThePointerMoves) {
  expect_unusable({{"5", "draw a segment first"}, {"0", "zero length"}, {"2,1", "2,1"}});
  click_all({{10, 10, 0}, {13, 14, 0}});
  s.hover({13, 14, 0});  // As the window does after each change.
  s.type("10");
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {16, 18, 0}}));
  // Once the pointer has moved, a length draws a new segment. The pointer is 0.2 off the x
  // direction and is pulled onto it, so 4 leads from (16, 18) to (20, 18); the bracketed value is
  // an offset from there.
  s.hover({30, 18.2, 0});
  s.type("4");
  s.type("<0,0,7>");
  EXPECT_TRUE(has_corner({20, 18, 7}));
  EXPECT_EQ(s.undo.size(), 3u);

  s.run("undo");
  expect_unusable({{"9", "the last segment can no longer be changed"}});
}

TEST_P(LineTool, TheDrawStyleDecidesWhatADragDoes) {
  // Each row holds a style, the edges that one drag draws, and whether the tool still waits for
  // another point. Enter and undo below clear the way for the next row.
  for (const auto& [style, drawn, goes_on] : {std::tuple{DrawStyle::ClickMoveClick, 0u, true},
                                              {DrawStyle::ClickDrag, 1u, false},
                                              {DrawStyle::Auto, 1u, true}}) {
    s.line_flag = style;
    EXPECT_EQ(s.drag({10, 10, 0}, {30, 17, 0}).status != "Select start point.", goes_on);
    EXPECT_EQ(edges(), drawn);
    s.press("Enter");
    if (drawn) s.run("undo");
  }
}

class RectangleTool : public DrawingToolTest {
 protected:
  RectangleTool() { s.start("rectangle"); }
};

QM_TOOL_SUITE(RectangleTool);

TEST_P(RectangleTool, TypedSidesGrowTowardsThePointerAndChangeTheLastRectangle) {
  s.click({30, 30, 0});
  s.hover({22, 35, 0});
  // The empty second side keeps the pointer's height of 5, and the width runs left towards the
  // pointer, from 30 to 20.
  s.type("10,");
  EXPECT_TRUE(near(extent(), {{20, 30, 0}, {30, 35, 0}}));
  // Positive sides grow towards the pointer and negative ones away from it: 4 gives x from 26 to
  // 30, and -6 gives y from 24 to 30.
  s.type("4;-6");
  EXPECT_TRUE(near(extent(), {{26, 24, 0}, {30, 30, 0}}));
  expect_unusable(
      {{"0,1", "both sides must be longer than zero"}, {"2", "type two dimensions: width,height"}, {"3x,1", "3x"}});
  EXPECT_EQ(s.undo.size(), 1u);
}

TEST_P(RectangleTool, CtrlDrawsFromTheCentreAndAnArrowTurnsThePlane) {
  s.click({20, 20, 0}, {.ctrl = true});
  s.click({25, 23, 0});
  EXPECT_TRUE(near(extent(), {{15, 17, 0}, {25, 23, 0}}));
  s.run("undo");
  s.click({20, 20, 0});
  s.press("Right");
  s.type("4,2");
  EXPECT_TRUE(near(extent(), {{20, 20, 0}, {20, 24, 2}}));
}

TEST_P(RectangleTool, ItsSidesFollowThePresentDrawingAxes) {
  // The axis vectors have length 5, but their directions are what counts: 5 along (0.6, 0.8) leads
  // to (13, 24), and 10 along (-0.8, 0.6) to (2, 26).
  s.run("axes", {{"origin", {0, 0, 0}}, {"x", {3, 4, 0}}, {"y", {-4, 3, 0}}});
  s.click({10, 20, 0});
  s.type("5,10");
  EXPECT_TRUE(has_corner({13, 24, 0}));
  EXPECT_TRUE(has_corner({2, 26, 0}));
}

class RotatedRectangleTool : public DrawingToolTest {
 protected:
  RotatedRectangleTool() { s.start("rotated_rectangle"); }
};

QM_TOOL_SUITE(RotatedRectangleTool);

TEST_P(RotatedRectangleTool, ThreeClicksDrawItAndAnAngleStandsItUp) {
  // The base edge has direction (0.8, 0.6) and normal (-0.6, 0.8). The pointer's offset (1, 7)
  // measures -0.6 + 5.6 = 5 along the normal, so both base corners move by (-3, 4).
  click_all({{20, 10, 0}, {28, 16, 0}});
  EXPECT_EQ(s.hover({21, 17, 0}).vcb_value, format_model_length(s, 5) + ", 0.0");
  s.click({21, 17, 0});
  EXPECT_TRUE(has_corner({17, 14, 0}) && has_corner({25, 20, 0}));
  s.type("3,90");
  s.type("7");
  EXPECT_TRUE(near(extent(), {{20, 10, 0}, {28, 16, 7}}));
  EXPECT_EQ(s.undo.size(), 1u);
  expect_unusable({{"0", "the rectangle has no size"}, {"1,2,3", "type a width, or width,angle"}});
}

TEST_P(RotatedRectangleTool, TheBaseEdgeAndTheWidthCanBeTyped) {
  s.click({20, 10, 0});
  expect_unusable({{"5", "move the cursor to set the direction"}, {"2,1", "type the length of the base edge"}});
  s.hover({28, 16, 0});
  // The first value ends the base edge at (24, 13). The second is a width, and its sign puts the
  // rectangle on the right, at (24, 13) + (3, -4) = (27, 9).
  s.type("5");
  s.type("-5");
  EXPECT_TRUE(has_corner({24, 13, 0}) && has_corner({27, 9, 0}));
  EXPECT_EQ(last_step(), "Rotated Rectangle");
}

class FreehandTool : public DrawingToolTest {
 protected:
  /// Drags along straight legs, a pixel or two at a time.
  void stroke(const std::vector<Vec3>& corners) {
    s.start("freehand");
    s.send(PointerKind::Down, corners.front());
    for (std::size_t leg = 1; leg < corners.size(); ++leg) {
      for (int i = 1; i <= 40; ++i) s.send(PointerKind::Drag, lerp(corners[leg - 1], corners[leg], i / 40.0));
    }
    s.send(PointerKind::Up, corners.back());
  }
};

QM_TOOL_SUITE(FreehandTool);

TEST_P(FreehandTool, AStrokeIsThinnedAndClosesNearItsStart) {
  // This stroke ends about 4.5 from its start and stays open. The second one ends about 0.67 away
  // and is joined to the start, which gives a face without a fourth edge.
  stroke({{10, 10, 0}, {30, 12, 0}, {20, 30, 0}, {12, 14, 0}});
  EXPECT_EQ(std::pair(edges(), faces()), std::pair(3uz, 0uz));
  EXPECT_EQ(s.run("undo")["undone"], "Freehand");
  stroke({{10, 10, 0}, {30, 12, 0}, {20, 30, 0}, {10.3, 10.6, 0}});
  EXPECT_EQ(std::pair(edges(), faces()), std::pair(3uz, 1uz));
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 30, 0}}));
}

TEST_P(FreehandTool, AStrokeStaysInThePlaneThatItBeganIn) {
  box({{10, 10, 0}, {20, 20, 6}});
  stroke({{13, 14, 6}, {35, 17, 0}});
  EXPECT_TRUE(has_corner({35, 17, 6}));
}

class RoundTools : public DrawingToolTest {
 protected:
  static constexpr Vec3 kCentre{20, 20, 0};

  RoundTools() { scale_evenly(); }

  static Vec3 around(double degrees, double radius = 10) {
    return kCentre + rotate_vector(kUnitX * radius, kUnitZ, to_radians(degrees));
  }
};

QM_TOOL_SUITE(RoundTools);

TEST_P(RoundTools, ARadiusOrANumberOfSidesChangesTheLastCircle) {
  s.start("circle");
  expect_unusable({{"5", "click the center first"}, {"0", "zero radius"}, {"2,3", "2,3"}});
  click_all({kCentre, kCentre, around(40)});
  EXPECT_TRUE(has_corner(around(40)) && has_corner(around(55)));
  s.type("8s");
  // Eight sides are 45 degrees apart, so the corner after 40 is at 85. The radius -5 counts as 5.
  s.type("-5");
  EXPECT_EQ(std::pair(edges(), faces()), std::pair(8uz, 1uz));
  EXPECT_TRUE(has_corner(around(85, 5)));
  EXPECT_EQ(s.undo.size(), 1u);

  edge({40, 40, 0}, {45, 40, 0});
  EXPECT_EQ(s.type("12s").vcb_value, "12");
  expect_unusable({{"6", "the last shape can no longer be changed"}});
}

TEST_P(RoundTools, ACircleThatFailsIsNotTheOneThatIsChanged) {
  s.start("circle");
  // The first two clicks complete a circle and the third sets another centre. Escape later drops
  // that centre, so the 3 goes to the circle that was drawn.
  click_all({kCentre, around(0), {5, 37, 0}});
  const std::string beyond_the_model = GetParam() ? "0.0011" : number_text(kMaxCoordinate);
  EXPECT_THAT(s.type_error(beyond_the_model), Not(StartsWith("Measurements box")));
  s.press("Escape");
  s.type("3");
  EXPECT_TRUE(near(extent(), {{17, 17, 0}, {23, 23, 0}}));
}

TEST_P(RoundTools, ACircumscribedPolygonHasTheMiddleOfASideAtTheRadius) {
  s.start("polygon");
  s.type("4s");
  EXPECT_THAT(s.press("Ctrl").status, EndsWith("circumscribed (back to inscribed)."));
  s.click(kCentre);
  const ToolView shown = s.hover(around(0));
  s.click(around(0));
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 30, 0}}));
  for (const Vec3& corner : shown.preview.faces.at(0).points) EXPECT_TRUE(has_corner(corner));
  EXPECT_EQ(last_step(), "Polygon");
}

TEST_P(RoundTools, TheSweepFollowsThePointerAroundAndSnaps) {
  s.start("arc");
  click_all({kCentre, around(0)});
  EXPECT_EQ(press_error(around(0)), "can't use that value now: the arc has no size");
  // The order matters, as the sweep is followed from one position to the next: going on from 340
  // to 20 passes the start and shows a full 360.0. The pointer's distance of 30 has no effect.
  for (const auto& [degrees, shown] :
       {std::pair{44, "45.0"}, {140, "140.0"}, {250, "250.0"}, {340, "340.0"}, {20, "360.0"}, {250, "250.0"}}) {
    EXPECT_EQ(s.hover(around(degrees, 30)).vcb_value, shown);
  }
  s.click(around(250, 30));
  EXPECT_TRUE(has_corner(around(125)) && has_corner(around(250)));
  EXPECT_EQ(edges(), 12u);
}

TEST_P(RoundTools, ATypedAngleTurnsThePointersWayAndChangesTheLastPie) {
  s.start("pie");
  expect_unusable({{"90", "draw an arc first"}, {"360", "the angle must be between -360 and 360 degrees"}});
  s.click(kCentre);
  s.type("10r");
  // The pointer is on the clockwise side, so 90 sweeps down to -90 degrees, and the later 180 goes
  // on the same way to -180.
  s.hover(around(-40));
  s.type("90");
  EXPECT_TRUE(near(extent(), {{20, 10, 0}, {30, 20, 0}}));
  s.type("180");
  s.type("2s");
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 20, 0}}));
  EXPECT_EQ(std::pair(edges(), faces()), std::pair(4uz, 1uz));
  EXPECT_EQ(s.run("undo")["undone"], "Pie");
  expect_unusable({{"3s", "the last arc can no longer be changed"}});
}

TEST_P(RoundTools, ABulgeSnapsToAHalfCircleAndKeepsItsSideWhenTyped) {
  s.start("two_point_arc");
  s.click({10, 20, 0});
  s.hover({15, 20, 0});
  // The typed length makes a chord of 16, half of which is 8. The pointer's bulge of 7.5 snaps to
  // that, and a radius of 7 cannot span it.
  s.type("16");
  EXPECT_EQ(s.hover({21, 12.5, 0}).tooltip, "Half Circle");
  expect_unusable({{"7r", "the radius is shorter than half the chord"}});
  s.click({21, 12.5, 0});
  EXPECT_TRUE(near(extent(), {{10, 12, 0}, {26, 20, 0}}));
  // Radius 10 over a half chord of 8 leaves a bulge of 10 - sqrt(100 - 64) = 4 on the side already
  // drawn. The negative bulge then crosses to the other side.
  s.type("10r");
  EXPECT_TRUE(near(extent(), {{10, 16, 0}, {26, 20, 0}}));
  s.type("-2");
  EXPECT_TRUE(near(extent(), {{10, 20, 0}, {26, 22, 0}}));
  expect_unusable({{"7r", "that value doesn't fit the last arc"}, {"0", "the bulge must not be 0"}});
  EXPECT_EQ(s.undo.size(), 1u);
}

TEST_P(RoundTools, AThreePointArcPassesThroughItsPoints) {
  s.start("three_point_arc");
  s.type("3s");
  // From 200 through 110 to -70 the arc turns 270 degrees clockwise, so three segments of 90 put a
  // corner at 20.
  click_all({around(200), around(110), around(-70)});
  EXPECT_TRUE(has_corner(around(200)) && has_corner(around(20)) && has_corner(around(-70)));
  expect_unusable({{"0s", "type the number of segments, like 12s"}, {"+12s", "type the number of segments, like 12s"}});
}

class RoundShapesOnFaces : public DrawingToolTest {};

QM_TOOL_SUITE(RoundShapesOnFaces);

TEST_P(RoundShapesOnFaces, AnArcBetweenTwoCornersClosesAFace) {
  edge({10, 10, 0}, {30, 20, 0});
  s.start("two_point_arc");
  click_all({{10, 10, 0}, {30, 20, 0}, {16, 20, 0}});
  EXPECT_EQ(faces(), 1u);
}

TEST_P(RoundShapesOnFaces, ACircleOnASlopeLiesInIt) {
  // The face rises 10 over 40 in y, so at y = 21 its height is 16 / 4 = 4 and both clicks lie on
  // it.
  face({{5, 5, 0}, {45, 5, 0}, {45, 45, 10}, {5, 45, 10}});
  s.start("circle");
  click_all({{21, 21, 4}, {24, 21, 4}});
  std::size_t holes = 0;
  for (const auto& [id, face] : s.entities().faces) holes += face_points(s.entities(), face).holes.size();
  EXPECT_EQ(holes, 1u);
}

class PasteTool : public DrawingToolTest {};

QM_TOOL_SUITE(PasteTool);

TEST_P(PasteTool, PastesWhatItPreviewsAndHandsOverToSelect) {
  const EdgeId other = edge({2, 5, 0}, {3, 9, 0});
  s.run("select", {{"ids", {box_group({{10, 10, 0}, {14, 13, 2}})}}});
  s.run("copy");
  s.start("paste");
  // Copying something else while the tool is active must not change what it pastes: the preview
  // still has the 12 edges of the box.
  s.run("copy", {{"id", other}});
  const ToolView shown = s.hover({30, 25, 0});
  // In the open group's own coordinates, as a typed point is read.
  EXPECT_EQ(shown.vcb_value, GetParam() ? "[-12.50, -32.50, -6.00]" : "[30.00, 25.00, 0.00]");
  EXPECT_EQ(std::ranges::count(shown.preview.lines, kCarriedColor, &PreviewLine::color), 12);
  EXPECT_EQ(s.type_error("2"), "type [x,y,z] to paste at a point");
  EXPECT_EQ(s.send(PointerKind::Down, {30, 25, 0}).tool, "select");
  EXPECT_TRUE(near(extent(), {{2, 5, 0}, {34, 28, 2}}));
  EXPECT_EQ(s.selection.instances.size(), 1u);
  EXPECT_EQ(last_step(), "Paste");
}

TEST_P(PasteTool, ThePositionShownTypesBackToThatPlace) {
  s.run("units", {{"length", "cm"}});
  s.run("axes", {{"origin", Vec3{40, -25, 0}}, {"x", Vec3{1, 1, 0}}});
  s.run("select", {{"ids", {box_group({{10, 10, 0}, {14, 13, 2}})}}});
  s.run("copy");
  s.start("paste");
  const std::string shown = s.hover({30, 25, 0}).vcb_value;
  s.type(shown);
  EXPECT_LT(distance(extent().max, {34, 28, 2}), 0.1)
      << shown << ": within the twentieth of a millimetre shown, which the open group stretches up to fourfold";
}

}  // namespace
}  // namespace qm
