/*
 * Places, moves, flips and switches section planes with the section tool, then picks them with the
 * select tool and the eraser. The tool tests share a sloping face, so that a plane's normal
 * differs from all the axes and a move along it shows in two coordinates. A typed distance goes to
 * the plane that the tool last placed, moved or hovered over, and that link ends with an undo of
 * the plane or a change of document. The last fixture stands a plane in front of a box to see
 * which of the two a click takes.
 */
#include "engine/tests/fixtures/test_session.h"
#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"
#include "engine/view/section_quads.h"

namespace qm {
namespace {

const std::string kNoPlane = "place a section plane first, then type a distance to move it";

/// A ramp that rises 3 in 4 towards the north, seen from the south-east.
class SectionTool : public ToolTest {
 protected:
  // On the ramp at y = 22: 12 in from its lower edge at 3 in 4 gives z = 9.
  static constexpr Vec3 kOnRamp{25, 22, 9};
  static constexpr Vec3 kRampNormal{0, -0.6, 0.8};

  SectionTool() {
    const FaceId ramp = face({{10, 10, 0}, {50, 10, 0}, {50, 50, 30}, {10, 50, 30}});
    // The new face may look either way. It is turned upwards so that its normal is kRampNormal and
    // it faces the camera.
    if (s.entities().faces.at(ramp).plane.normal.z < 0) s.run("reverse_faces", {{"id", ramp}});
    s.model.camera = {.eye = {200, -200, 150}, .target = kOnRamp};
    s.start("section_plane");
  }

  SectionPlaneQuad only_quad() const {
    const std::vector<SectionPlaneQuad> quads = section_plane_quads(s.model);
    // A failed count does not end the test. With no quad at all, the at() below throws instead of
    // reading past the end.
    EXPECT_EQ(quads.size(), 1u);
    return quads.at(0);
  }
};

QM_TOOL_SUITE(SectionTool);

TEST_P(SectionTool, APlaneLiesOnTheFaceUnlessAnArrowTurnsIt) {
  // Right and Up fix the plane to an axis, and Down goes back to the normal of the face under the
  // pointer.
  for (const auto& [key, normal] : {std::pair{"Right", kUnitX}, {"Up", kUnitZ}, {"Down", kRampNormal}}) {
    s.press(key);
    s.click(kOnRamp);
    EXPECT_TRUE(near(only_quad().origin, kOnRamp));
    EXPECT_TRUE(near(only_quad().normal, normal)) << key;
    EXPECT_EQ(only_quad().path, s.edit_path);
    // Undoing each round keeps a single plane for only_quad(). After the last undo none is left,
    // so a typed distance has nothing to move.
    EXPECT_EQ(s.run("undo")["undone"], "Section Plane");
  }
  EXPECT_EQ(s.type_error("5"), kNoPlane);
}

TEST_P(SectionTool, APlaneSlidesAlongItsNormalByDraggingOrTyping) {
  s.click(kOnRamp);
  // The normal has no x part, so a step along x stays on the plane but away from its origin. A
  // drag must move the plane by the pointer's travel, not bring its origin to the pointer.
  const Vec3 grip = kOnRamp + Vec3{5, 0, 0};
  s.send(PointerKind::Down, grip);
  EXPECT_EQ(s.send(PointerKind::Drag, grip + kRampNormal * 7).vcb_value, format_model_length(s, 7));
  s.press("Escape");
  s.click(grip);
  EXPECT_EQ(last_step(), "Section Plane") << "neither a cancelled drag nor a click moves it";

  const ToolView dropped = s.drag(grip, grip + kRampNormal * 10);
  EXPECT_TRUE(near(only_quad().origin, kOnRamp + kRampNormal * 10));
  EXPECT_TRUE(near(dropped.preview.lines.at(0).a, only_quad().corners[0]));
  // Typed distances add to where the plane stands and follow its present normal. From 10, -3 gives
  // 7; after the flip, 2 goes the other way and gives 5.
  s.type("-3");
  s.run("section_flip");
  s.type("2");
  EXPECT_TRUE(near(only_quad().origin, kOnRamp + kRampNormal * 5));
  EXPECT_EQ(last_step(), "Move Section Plane");
}

TEST_P(SectionTool, ATypedDistanceWhileDraggingMovesThePlaneTheWayItIsDragged) {
  s.click(kOnRamp);
  const Vec3 grip = kOnRamp + Vec3{5, 0, 0};
  s.send(PointerKind::Down, grip);
  s.send(PointerKind::Drag, grip - kRampNormal * 4);
  // The plane has been dragged 4 against its normal. The typed 10 takes that direction and counts
  // from the start of the drag, so the plane ends at -10, not at 10 or -14.
  s.type("10");
  EXPECT_TRUE(near(only_quad().origin, kOnRamp - kRampNormal * 10));
  EXPECT_EQ(last_step(), "Move Section Plane");
  s.send(PointerKind::Up, grip);
  EXPECT_TRUE(near(only_quad().origin, kOnRamp - kRampNormal * 10)) << "the drag ended with the typed distance";

  // A plane that this tool did not place moves too once the pointer has been over it.
  s.start("select");
  s.start("section_plane");
  s.send(PointerKind::Move, grip - kRampNormal * 10);
  // With no drag under way the distance follows the normal again: -10 + 2 = -8.
  s.type("2");
  EXPECT_TRUE(near(only_quad().origin, kOnRamp - kRampNormal * 8));
}

TEST_P(SectionTool, ADoubleClickSwitchesTheCut) {
  s.click(kOnRamp);
  // A newly placed plane cuts, so the first double click switches it off and the second on again.
  for (const bool active : {false, true}) {
    s.double_click(kOnRamp);
    EXPECT_EQ(only_quad().active, active);
    EXPECT_EQ(last_step(), "Active Cut");
  }
}

TEST_P(SectionTool, ATypedDistanceDoesNotReachIntoAnotherDocument) {
  s.click(kOnRamp);
  // The new document holds the very same plane, so finding one by its old id would succeed. The
  // tool has to forget it all the same.
  replace_document(s, s.model);
  EXPECT_EQ(s.type_error("5"), kNoPlane);
}

TEST(SectionPlanePick, ASquareIsFoundJustBesideItsEdges) {
  const SectionPlaneQuad quad{.origin = {}, .normal = kUnitZ, .corners = section_square({}, kUnitZ, 10)};
  // The ray falls straight down on the point at x. The edge lies at 10: 9.9 is inside, 10.5 is
  // outside but within the margin for picking, and 12 is beyond it.
  const auto hit_at = [&](double x) { return pick_section_plane({&quad, 1}, {{x, 0, 5}, -kUnitZ}).has_value(); };
  EXPECT_TRUE(hit_at(9.9));
  EXPECT_TRUE(hit_at(10.5));
  EXPECT_FALSE(hit_at(12));
}

/// A box, and a plane that stands between it and the camera.
struct PlaneBeforeABox : testing::Test {
  PlaneBeforeABox() {
    s.box({0, 0, 0}, {20, 20, 20});
    // The camera looks north and level, so the plane at y = -30 comes before the box, whose
    // nearest face is at y = 0. A click on kOnPlane has both on its line of sight.
    s.model.camera = {.eye = {10, -200, 10}, .target = {10, 0, 10}};
    s.run("section_plane", {{"point", {0, -30, 0}}, {"normal", {0, -1, 0}}});
  }
  std::size_t planes() const { return s.model.sections.planes.size(); }

  TestSession s;
  const Vec3 kOnPlane{10, -30, 10};
};

TEST_F(PlaneBeforeABox, AClickSelectsThePlaneAndDeleteRemovesIt) {
  s.start("select");
  s.click(kOnPlane);
  // A selected plane is kept apart from the selected entities, which stay empty.
  EXPECT_TRUE(s.selection.empty());
  ASSERT_TRUE(s.selected_section);
  s.run("delete");
  EXPECT_EQ(planes(), 0u);
  EXPECT_EQ(s.model.root.faces.size(), 6u);

  s.run("undo");
  s.click(kOnPlane);
  s.run("select_all");
  EXPECT_FALSE(s.selected_section) << "selecting entities leaves the plane";
}

TEST_F(PlaneBeforeABox, TheEraserTakesThePlaneNotWhatStandsBehindIt) {
  s.start("eraser");
  s.click(kOnPlane);
  EXPECT_EQ(planes(), 0u);
  EXPECT_EQ(s.model.root.faces.size(), 6u);
  // Six faces and twelve edges are the whole box, so nothing behind the plane was taken.
  EXPECT_EQ(s.model.root.edges.size(), 12u);
}

}  // namespace
}  // namespace qm
