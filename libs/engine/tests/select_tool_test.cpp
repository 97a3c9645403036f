/*
 * Clicks through the select tool from straight above and checks what ends up in the selection,
 * which group is open and when the picking index is rebuilt. Single, double and triple clicks
 * widen what is taken, and the modifier keys decide how it joins what was selected before. Opening
 * a group confines picking to its contents until a click outside closes it.
 */
#include <gmock/gmock.h>

#include "engine/edit_context.h"
#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tests/fixtures/test_session.h"
#include "engine/tool_input.h"
#include "model/edit/arcs.h"

namespace qm {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

constexpr Vec3 kOnBox{5, 5, 10};
constexpr Vec3 kNowhere{-30, -30, 0};

class SelectTool : public testing::Test {
 protected:
  SelectTool() { s.look_down(); }

  TestSession s;
  // Members are set up before the constructor's body runs, so the box is already there when the
  // camera is turned to look down.
  FaceId top = s.box({0, 0, 0}, {10, 10, 10}).top;
};

TEST_F(SelectTool, ModifiersAddToggleAndRemove) {
  const FaceId other = s.face(rectangle_corners({20, 0}, {30, 10}));
  const Vec3 on_other{25, 5, 0};
  s.click(kOnBox);
  // Ctrl adds, Shift toggles, and both together remove. A click on empty ground clears the
  // selection only when no key is held, so the Shift click that follows leaves it alone.
  EXPECT_EQ(s.click(on_other, {.ctrl = true}).cursor, ToolCursor::SelectAdd);
  s.click(kNowhere, {.shift = true});
  EXPECT_THAT(s.selection.faces, ElementsAre(top, other));
  s.click(kOnBox, {.shift = true});
  EXPECT_THAT(s.selection.faces, ElementsAre(other));
  s.click(on_other, {.shift = true, .ctrl = true});
  EXPECT_TRUE(s.selection.empty());
  EXPECT_EQ(s.click(on_other).hover, (IndexSource{{}, other}));
  s.click(kNowhere);
  EXPECT_TRUE(s.selection.empty());
}

TEST_F(SelectTool, AClickTakesAWholeCurve) {
  // The two clicks are at opposite ends of the circle, at -20 + 8 and -20 - 8. Either one stands
  // for all twelve edges, so the second, with Shift, removes them all.
  const ArcData circle{.center = {-20, 0, 0}, .radius = 8, .end_angle = kTau};
  ASSERT_TRUE(transact(s, "Circle", [&] { return draw_arc(open_entities_mut(s), circle, 12); }));
  s.click({-12, 0, 0});
  EXPECT_EQ(s.selection.edges.size(), 12u);
  s.click({-28, 0, 0}, {.shift = true});
  EXPECT_TRUE(s.selection.empty());
}

TEST_F(SelectTool, FurtherClicksTakeTheNeighboursAndThenAllThatIsConnected) {
  // This face touches the box only in the corner at (10, 10, 0), which is enough to be connected.
  // The loose edge touches nothing and must be left out.
  s.face(rectangle_corners({10, 10}, {15, 15}));
  s.edge({20, 0, 0}, {30, 0, 0});
  const auto counts = [&] { return std::pair<int, int>(s.selection.edges.size(), s.selection.faces.size()); };
  s.double_click(kOnBox);
  // Counts are edges, then faces. A face brings its four edges and an edge its two faces; the
  // third click gives 12 + 4 edges and 6 + 1 faces.
  EXPECT_EQ(counts(), std::pair(4, 1));
  s.double_click({5, 0, 10});
  EXPECT_EQ(counts(), std::pair(1, 2));
  s.triple_click(kOnBox);
  EXPECT_EQ(counts(), std::pair(16, 7));
}

TEST_F(SelectTool, OpensAndClosesATurnedScaledGroup) {
  // Size, turn and position all differ from the identity, so a click meets the group only if its
  // whole transform is used.
  const Mat4 placed = mat4_translation({-20, 0, 0}) * mat4_rotation(kUnitZ, 0.5).value() * mat4_scale({2, 3, 1});
  const InstanceId group = s.box_group({-2, -2, 0}, {2, 2, 4}, placed);
  const Vec3 on_group = mat4_transform_point(placed, {1.5, 1.5, 4});
  s.click(on_group);
  EXPECT_THAT(s.selection.instances, ElementsAre(group));

  s.double_click(on_group);
  s.click(on_group);
  // With the group open, a Ctrl click on something outside it adds nothing and leaves it open. The
  // plain click after it closes the group and selects the group itself.
  s.click(kOnBox, {.ctrl = true});
  EXPECT_THAT(s.edit_path, ElementsAre(group));
  EXPECT_EQ(s.selection.faces.size(), 1u);
  s.click(kOnBox);
  EXPECT_THAT(s.edit_path, IsEmpty());
  EXPECT_THAT(s.selection.instances, ElementsAre(group));

  s.double_click(on_group);
  s.double_click(kNowhere);
  EXPECT_THAT(s.edit_path, IsEmpty());

  s.model.root.instances.at_mut(group).locked = true;
  // The event is sent directly, because the refusal comes back as an error and not as a view.
  EXPECT_EQ(tool_pointer_event(s, s.event_at(on_group, PointerKind::DoubleClick)).error().message(),
            "the group or component is locked (Edit > Unlock)");
}

TEST_F(SelectTool, SelectingAndLookingAroundKeepTheIndexAndUndoRenewsIt) {
  // Comparing the handle shows whether the index was built again. Neither a selection nor a new
  // camera changes the geometry, so both keep it; the undo removes the box, and a stale index
  // would still find it under the pointer.
  const auto index = inference_index(s);
  s.click(kOnBox);
  s.look_down(0.2);
  EXPECT_EQ(inference_index(s), index);
  s.run("undo");
  EXPECT_EQ(s.hover(kOnBox).hover, std::nullopt);
}

}  // namespace
}  // namespace qm
