/*
 * Drives the push/pull, move, rotate, scale, flip and offset tools with clicks, drags and typed
 * values. Each suite runs at the top level and inside a transformed group, with points given in
 * the world and converted by the shared fixture. Most tests follow one pattern: finish an action
 * with the pointer, then type a value that replaces it, and count the undo steps to see that
 * nothing was added. Where a preview is shown, it is compared with the geometry that results.
 */
#include "engine/tests/tool_test.h"
#include "engine/tools/feedback.h"

namespace qm {
namespace {

using testing::EndsWith;
using testing::StartsWith;

constexpr Aabb kBlock{{10, 10, 0}, {20, 16, 4}};
// Lies on the top of the block but away from its edges and its centre.
constexpr Vec3 kOnTop{13, 12, 4};

/// The box of the lines that show entities on their way.
Aabb carried_box(const ToolView& view) {
  Aabb box;
  for (const PreviewLine& line : view.preview.lines) {
    // Other preview lines, such as guides, would make the box too large. Without carried lines the
    // box stays empty.
    if (line.color == kCarriedColor) box.add(aabb_of(line.a, line.b));
  }
  return box;
}

// Seen from straight above, a pull along z would barely move on the screen, so the tools that need
// height get a slanted view.
void look_from_the_side(TestSession& s) { s.model.camera = {.eye = {60, -50, 45}, .target = kBlock.center()}; }

class PushPullTool : public ToolTest {
 protected:
  PushPullTool() {
    look_from_the_side(s);
    s.start("pushpull");
  }
};

QM_TOOL_SUITE(PushPullTool);

TEST_P(PushPullTool, AFaceOnTheGroundIsPulledUpAndATypedDistanceReplacesThat) {
  EXPECT_EQ(s.type_error("3"), "click a face first");
  face(rectangle_corners({10, 10}, {20, 16}));
  s.click({13, 12, 0});
  s.type("9");
  s.type("4");
  // The height is 4 and not 9 + 4 = 13, because the second entry replaces the first push instead
  // of building on it.
  EXPECT_TRUE(near(extent(), kBlock));
  EXPECT_EQ(s.type_error("0"), "push/pull distance is zero");
  EXPECT_EQ(s.undo.size(), 2u);
}

TEST_P(PushPullTool, ADragSnapsToOtherGeometryAndADoubleClickRepeatsIt) {
  box(kBlock);
  edge({30, 30, 0}, {30, 30, 7});
  s.click(kOnTop);
  s.click(kOnTop);
  // Two clicks on the same spot make a push of no distance, which must not leave a step, so the
  // edge is still the latest one.
  EXPECT_EQ(last_step(), "Edge");
  s.drag(kOnTop, {30, 30, 7});
  EXPECT_TRUE(has_corner({10, 10, 7}));
  // The drag raised the top from 4 to 7, so the repeat adds 3 and reaches 10. Ctrl leaves the
  // starting face behind, which is why corners exist at both heights.
  s.double_click({13, 12, 7}, {.ctrl = true});
  EXPECT_TRUE(has_corner({10, 10, 7}) && has_corner({10, 10, 10}));
}

TEST_P(PushPullTool, ADoubleClickRepeatsTheDistanceAlthoughThePointerSlips) {
  s.model.camera = {.eye = {60, -60, 80}, .target = {50, 50, 0}};
  box({{40, 40, 0}, {60, 60, 5}});
  s.start("pushpull");
  s.click({50, 47, 5});
  s.type("10");
  const std::size_t steps = s.undo.size();
  s.click({50, 47, 15});
  // The slip of 0.1 lets the second click finish a small push of its own. The double click must
  // replace that push with the typed 10, so the top goes from 15 to 25 and only one step is added.
  s.click({50, 47, 15.1});
  s.send(PointerKind::DoubleClick, {50, 47, 15.1});
  EXPECT_TRUE(has_corner({40, 40, 25}));
  EXPECT_EQ(s.undo.size(), steps + 1);
}

class MoveTool : public ToolTest {
 protected:
  MoveTool() {
    box_group(kBlock);
    s.start("move");
  }
};

QM_TOOL_SUITE(MoveTool);

TEST_P(MoveTool, TakesWhatIsUnderThePointerAndATypedDistanceReplacesTheMove) {
  s.click({10, 10, 4});
  const ToolView shown = s.hover({30, 10, 4});
  s.type("<3,4,0>");
  // A single number keeps the direction of the move and sets its length: (3, 4) is 5 long, so 10
  // gives (6, 8) from where the block first stood.
  s.type("10");
  EXPECT_EQ(carried_box(shown).size(), kBlock.size());
  EXPECT_TRUE(near(extent(), {{16, 18, 0}, {26, 24, 4}}));
  EXPECT_EQ(s.type_error("3x"), "arrays need a copy: press Ctrl while moving");
  EXPECT_EQ(s.undo.size(), 2u);
}

TEST_P(MoveTool, ACopyBecomesAnArrayInOneStep) {
  s.click({10, 10, 4});
  s.click({20, 10, 4}, {.ctrl = true});
  // The copy was set down 10 away, so three of them stand at 20, 30 and 40 and the last ends at
  // 50.
  s.type("3x");
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {50, 16, 4}}));
  s.press("Escape");
  // Escape ends the gesture but not the chance to change its result. The same 10 is now divided by
  // four, so the copies stand 2.5 apart and the last ends at 30.
  s.type("/4");
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 16, 4}}));
  EXPECT_EQ(s.selection.instances.size(), 4u);
  s.run("undo");
  EXPECT_EQ(s.entities().instances.size(), 1u);
}

TEST_P(MoveTool, SelectedDimensionsGoWithTheSelectionAndAreCopiedWithIt) {
  s.run("dimension", {{"start", {10, 10, 0}}, {"end", {20, 10, 0}}});
  const auto starts = [&] {
    std::vector<double> xs;
    for (const auto& [id, annotation] : s.model.annotations.items)
      xs.push_back(std::get<LinearDimension>(annotation.kind).start.x);
    return xs;
  };
  s.run("select_all");
  // The dimension is added by its id, because the selection has to hold annotations as well as
  // entities for this test.
  s.run("select", {{"ids", {"a1"}}, {"mode", "add"}});
  s.click({10, 10, 4});
  s.type("<5,0,0>");
  EXPECT_EQ(starts(), std::vector<double>{15});

  s.click({15, 10, 4});
  s.click({25, 10, 4}, {.ctrl = true});
  s.type("3x");
  EXPECT_EQ(starts(), (std::vector<double>{15, 25, 35, 45}));
  // Every copy of the dimension is selected, but not the original. Undoing removes the copies, and
  // their ids must not stay in the selection.
  EXPECT_EQ(s.selected_annotations.size(), 3u);
  s.run("undo");
  EXPECT_EQ(starts(), std::vector<double>{15});
  EXPECT_TRUE(s.selected_annotations.empty());
}

TEST_P(MoveTool, AnOlderMoveIsNeverTakenBack) {
  for (const Vec3& grip : {Vec3{10, 10, 4}, Vec3{15, 10, 4}}) {
    s.click(grip);
    s.type("<5,0,0>");
  }
  s.run("undo");
  // The undo took back the second move, so the first is the latest step again. A typed value must
  // not be applied to it, as it belongs to an earlier gesture.
  EXPECT_EQ(s.type_error("7"), "the last move can no longer be changed");
}

class RotateTool : public ToolTest {
 protected:
  RotateTool() { scale_evenly(); }

  /// Starts to turn an edge about its end, clockwise.
  void sweep(Held held = {}) {
    edge({20, 20, 0}, {30, 20, 0});
    s.start("rotate");
    s.click({20, 20, 0}, held);
    s.click({30, 20, 0});
    // The pointer is at (15, -14.8) from the centre, about -44.6 degrees, and snaps to -45.
    EXPECT_EQ(s.hover({35, 5.2, 0}).vcb_value, "-45.0");
  }
};

QM_TOOL_SUITE(RotateTool);

TEST_P(RotateTool, TurnsAsPreviewedAlsoInAMirroredGroup) {
  if (GetParam()) {
    // Inside a mirrored group a clockwise turn in the world runs the other way in the group's
    // coordinates, so a missing change of sign would show as a turn to the wrong side.
    Mat4& placed = model_mut(s).root.instances.at_mut(s.edit_path.front()).transform;
    placed = placed * mat4_scale({-1, 1, 1});
  }
  sweep();
  const Aabb shown = carried_box(tool_view(s));
  s.click({35, 5.2, 0});
  EXPECT_TRUE(near(extent(), shown));
  // A slope of 3 to 4 turns the edge of length 10 to (8, -6) and keeps the clockwise sense of the
  // sweep, so its end comes to (28, 14).
  s.type("3:4");
  EXPECT_TRUE(has_corner({28, 14, 0}));
  EXPECT_EQ(s.type_error("100000"), "angle out of range");
}

TEST_P(RotateTool, ACopyBecomesARadialArray) {
  sweep({.ctrl = true});
  s.type("90");
  // Copies at 90, 180 and 270 degrees fill the whole square around the centre.
  s.type("3x");
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 30, 0}}));
  s.type("/2");
  // The new angle keeps the division typed before it: two copies share 180 degrees, one at 90 and
  // one at 180. With the original that makes three edges.
  s.type("180");
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 20, 0}}));
  EXPECT_EQ(s.entities().edges.size(), 3u);
}

class ScaleTool : public ToolTest {
 protected:
  ScaleTool() {
    box(kBlock);
    look_from_the_side(s);
    s.run("select_all");
    s.start("scale");
  }
};

QM_TOOL_SUITE(ScaleTool);

TEST_P(ScaleTool, ACornerScalesEverythingAboutTheOppositeOne) {
  // A box has a grip at each of its 8 corners, 12 edge middles and 6 side middles.
  EXPECT_EQ(tool_view(s).preview.points.size(), 26u);
  s.click(kBlock.max);
  s.click(kBlock.max);
  EXPECT_EQ(last_step(), "Box");
  s.click(kBlock.max);
  // From the fixed corner (10, 10, 0) the grip goes twice as far along each axis, so the factor is
  // 2.
  const ToolView shown = s.hover({30, 22, 8});
  EXPECT_EQ(shown.vcb_value, "2.00");
  EXPECT_THAT(shown.tooltip.value(), StartsWith("Scale uniform"));
  s.click({30, 22, 8});
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {30, 22, 8}}));
  EXPECT_TRUE(near(carried_box(shown), extent()));

  s.type("0.5");
  // The factor applies to the block as it was before the gesture: 10 by 6 by 4 becomes 5 by 3 by
  // 2.
  EXPECT_TRUE(near(extent(), {{10, 10, 0}, {15, 13, 2}}));
  EXPECT_EQ(s.type_error("2,3"), "this grip scales 3 axes: type 3 values");
  EXPECT_EQ(s.type_error("0"), "the scale factor must be a non-zero number");
  EXPECT_EQ(s.undo.size(), 2u);
}

TEST_P(ScaleTool, ASideScalesOneAxisAndMirrorsThroughTheOrigin) {
  // The opposite side at x = 10 stays put and the grip crosses it, so the factor is (5 - 10) / 10
  // = -0.5. The volume below must stay positive although the solid is mirrored.
  s.drag({20, 13, 2}, {5, 13, 2});
  EXPECT_TRUE(near(extent(), {{5, 10, 0}, {10, 16, 4}}));
  EXPECT_GT(s.volume(), 0);
  s.run("undo");
  EXPECT_EQ(s.type_error("2"), "the last scale can no longer be changed");

  // Ctrl scales about the middle at x = 15, so moving the grip from 5 to 10 away from it doubles
  // the length both ways.
  s.drag({20, 13, 2}, {25, 13, 2}, {.ctrl = true});
  EXPECT_TRUE(near(extent(), {{5, 10, 0}, {25, 16, 4}}));
}

TEST_P(ScaleTool, TypedLengthsNeedAGripOrOneForEachAxis) {
  EXPECT_THAT(s.type_error("3in"), EndsWith("pick a grip first to scale to a length"));
  // Without a grip a factor works about the centre (15, 13, 2), but a lone length is refused, as
  // it does not say which axis it is for.
  s.type("2");
  EXPECT_TRUE(near(extent(), {{5, 7, -2}, {25, 19, 6}}));
  s.type("7in,1,8in");
  // Lengths are measured along the axes of the open context, and the plain 1 is a factor on the
  // size before scaling, not after the doubling.
  EXPECT_TRUE(near(local(extent()).size(), {7, local(kBlock).size().y, 8}));
  s.click(context_to_world(s, local(extent()).center() + Vec3{0, 0, 4}));
  s.type("2in");
  EXPECT_NEAR(local(extent()).size().z, 2, 1e-9);
}

TEST_P(ScaleTool, WithNothingSelectedAClickPicksAndAFlatFaceHasEightGrips) {
  s.run("select_none");
  EXPECT_THAT(s.type_error("2"), EndsWith("select something to scale"));
  // A flat face has no grips across its thickness, which leaves 4 corners and 4 side middles. It
  // also has no size there that a length could be worked out from.
  EXPECT_EQ(s.click(kOnTop).preview.points.size(), 8u);
  EXPECT_EQ(s.type_error("1,1,5in"), "the selection has no size along that axis");
}

class FlipTool : public ToolTest {
 protected:
  FlipTool() {
    face({{10, 10, 0}, {30, 10, 0}, {10, 20, 0}});
    s.start("flip");
  }
};

QM_TOOL_SUITE(FlipTool);

TEST_P(FlipTool, AClickPicksAndAClickOnAMirrorFlips) {
  EXPECT_EQ(tool_key_event(s, {"Right"}).error().message(), "select something to flip");
  EXPECT_EQ(s.click({13, 13, 0}).preview.faces.size(), 3u);
  // The mirrors stand upright and show only their edges from above, so the view has to tilt before
  // one can be pointed at.
  s.model.camera = {.eye = {100, 15, 30}, .target = {20, 15, 0}};
  // The group's x axis runs along the world's y and its y axis along the world's x, so the same
  // mirror at x = 20 has another name there.
  EXPECT_EQ(s.hover({20, 12, 0.2}).tooltip, GetParam() ? "Flip along Green Axis" : "Flip along Red Axis");
  s.click({20, 12, 0.2});
  EXPECT_TRUE(has_corner({30, 20, 0}) && has_corner({10, 10, 0}));
  EXPECT_EQ(last_step(), "Flip");
}

TEST_P(FlipTool, CtrlFlipsOneCopy) {
  s.run("select_all");
  EXPECT_EQ(s.press("Ctrl").cursor, ToolCursor::FlipCopy);
  // The cursor goes back to the plain flip, so Ctrl holds for one copy only. The original corner
  // and the mirrored one must both exist.
  EXPECT_EQ(s.press(GetParam() ? "Right" : "Left").cursor, ToolCursor::Flip);
  EXPECT_TRUE(has_corner({30, 10, 0}) && has_corner({30, 20, 0}));
}

class OffsetTool : public ToolTest {
 protected:
  OffsetTool() {
    scale_evenly();
    s.start("offset");
  }

  /// How long a typed inch is in the world.
  double inch() const { return GetParam() ? 2 : 1; }
};

QM_TOOL_SUITE(OffsetTool);

TEST_P(OffsetTool, ThePointersSideDecidesAndATypedDistanceReplacesTheOffset) {
  face(rectangle_corners({10, 10}, {30, 30}));
  EXPECT_EQ(press_error({40, 40, 0}), "click a face of the open context (or select coplanar edges)");
  s.click({17, 12, 0});
  const ToolView shown = s.hover({17, 7, 0});
  // The pointer ends 3 outside the lower side, so the square grows by 3 all round, from 10 to 30
  // to 7 to 33.
  s.click({17, 7, 0});
  EXPECT_TRUE(near(extent(), {{7, 7, 0}, {33, 33, 0}}));
  EXPECT_EQ(shown.preview.lines.size(), 4u);
  for (const PreviewLine& line : shown.preview.lines) EXPECT_TRUE(has_corner(line.a));

  s.type("-1");
  // The minus sign puts the offset on the inner side, one typed inch in from the corner.
  EXPECT_TRUE(has_corner({10 + inch(), 10 + inch(), 0}));
  // A refused entry must leave the last good offset and its single step in place.
  s.type_error("500");
  EXPECT_EQ(s.undo.size(), 2u);
}

TEST_P(OffsetTool, ADoubleClickRepeatsTheLastOffsetInPlaceOfItsOwn) {
  face(rectangle_corners({10, 10}, {30, 30}));
  face(rectangle_corners({40, 10}, {60, 30}));
  s.drag({17, 12, 0}, {17, 13, 0});
  // The drag ended 3 inside the lower side, so 3 is repeated here and gives (43, 13). The point
  // clicked is itself 6 from the nearest side, which must not be used instead.
  s.double_click({46, 17, 0});
  EXPECT_TRUE(has_corner({43, 13, 0}));
  EXPECT_EQ(s.entities().edges.size(), 16u);
}

TEST_P(OffsetTool, SelectedEdgesAreOffsetTowardsThePointerHoweverTheyRun) {
  std::vector<Vec3> corners = rectangle_corners({10, 10}, {30, 30});
  for (const bool closed : {false, true}) {
    // The corners are reversed after each pass, so they are back in order for the closed outline.
    // The side to offset to has to come from the pointer, since the direction of the edges
    // changes.
    for (int way = 0; way < 2; ++way, std::ranges::reverse(corners)) {
      const Json drawn = s.run("line", {{"points", points_to_context(s, corners)}, {"closed", closed}});
      s.run("select", {{"ids", drawn["edges"]}});
      s.drag({17, 12, 0}, {17, 13, 0});
      EXPECT_TRUE(has_corner({27, 13, 0})) << closed << way;
      // The first undo removes the offset and the second the drawn line, so each pass starts
      // empty.
      s.run("undo");
      s.run("undo");
    }
  }
}

}  // namespace
}  // namespace qm
