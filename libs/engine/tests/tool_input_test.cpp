/*
 * Feeds pointer, key and typed input to a session and checks what is done with it before, around
 * and after the active tool. A probe tool stands in for a real one: it records its snaps and
 * cancels, and runs a callback for a typed value. The fixture hands the probe to the session and
 * keeps a plain pointer to it, so a test can set the callback first and read the records
 * afterwards. The last test calls the plane picking directly, without a session.
 */
#include "engine/tool_input.h"

#include <functional>

#include <gmock/gmock.h>

#include "engine/history.h"
#include "engine/picking.h"
#include "engine/tests/fixtures/test_session.h"
#include "engine/tool.h"

namespace qm {
namespace {

using testing::StartsWith;

/// Snaps from the origin, and does what a test tells it to when a value is typed.
struct ProbeTool : Tool {
  // Has to be set before a value gets through to the tool, since calling an empty `std::function`
  // throws.
  std::function<EngineResult<>()> on_value;
  std::optional<InferenceResult> snapped;
  int cancels = 0;

  std::string_view id() const override { return "probe"; }
  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    snapped = pick_inference(session, event, anchor());
    return {};
  }
  EngineResult<> value(Session&, std::string_view) override { return on_value(); }
  void cancel(Session&) override { ++cancels; }
  // A fixed anchor at the origin makes the axes through it available for snapping and locking from
  // the first event on.
  std::optional<Vec3> anchor() const override { return Vec3{}; }
  ToolView view(const Session&) const override { return {.inference = snapped, .status = "Probing."}; }
};

class ToolInput : public testing::Test {
 protected:
  ToolInput() {
    s.look_down();
    // The session owns the probe from here on, so `probe` is valid only as long as the session
    // keeps that tool.
    s.tool.reset(probe);
  }

  Vec3 snapped_at(const Vec3& target) { return s.hover(target).inference.value().point; }

  TestSession s;
  ProbeTool* probe = new ProbeTool;
};

TEST_F(ToolInput, UnsoundInputNeverReachesTheTool) {
  EXPECT_EQ(tool_pointer_event(s, {}).error().message(),
            "invalid event: the pick ray must be finite with a non-zero direction");
  EXPECT_EQ(tool_key_event(s, {std::string(33, 'k')}).error().message(), "invalid event: key name too long");
  EXPECT_EQ(s.type_error(std::string(257, '1')), "Measurements box: entry too long");
  // Still empty, because the event with the zero direction was turned away before `pointer` could
  // run.
  EXPECT_FALSE(probe->snapped);
}

TEST_F(ToolInput, AnErrorLeadsTheStatusUntilTheNextSuccess) {
  EXPECT_EQ(set_tool_option(s, "size", 3).error().message(), "the probe tool has no option `size`");
  EXPECT_EQ(tool_view(s).status, "the probe tool has no option `size` — Probing.");
  EXPECT_EQ(s.hover({1, 1, 0}).status, "Probing.");
}

TEST_F(ToolInput, AToolMayUndoAndStartAnotherFromWithinItsOwnCall) {
  s.edge({0, 0, 0}, {1, 0, 0});
  probe->on_value = [&]() -> EngineResult<> {
    s.run("undo");
    s.start("select");
    // The probe is read here after another tool was started, so the session must keep a tool alive
    // until its running call returns. Being replaced this way does not count as a cancel.
    EXPECT_EQ(probe->cancels, 0);
    return {};
  };
  EXPECT_EQ(s.type("1").tool, "select");
}

TEST_F(ToolInput, AFaultAfterAnAmendmentBringsBackTheFirstStepAndTheSelectTool) {
  AmendableStep step;
  const auto drawing = [&](double length) {
    // The length is captured by value because the returned function outlives this call's
    // parameter.
    return [&, length] { return EngineResult<EdgeId>(s.edge({}, {length, 0, 0})); };
  };
  ASSERT_TRUE(step.commit(s, "Line", drawing(10)));
  // Taken after the commit and before the amendment, so the comparison below demands the 10 inch
  // line back, not the 20 inch one and not an empty history.
  const StepList history = s.undo;
  probe->on_value = [&]() -> EngineResult<> {
    QM_TRY(step.amend(s, "too late", drawing(20)));
    QM_UNREACHABLE();
  };
  EXPECT_THAT(s.type_error("20"), StartsWith("internal error in `vcb`"));
  EXPECT_EQ(s.undo, history);
  EXPECT_EQ(active_tool_id(s), "select");
}

TEST_F(ToolInput, ArrowsAndShiftLockAndEscapeLetsGo) {
  s.press("ArrowLeft");
  // Letting go of Shift must not release a lock that an arrow key set: (7, 9, 0) still lands on
  // the green axis at (0, 9, 0).
  s.release("Shift");
  EXPECT_EQ(snapped_at({7, 9, 0}), (Vec3{0, 9, 0}));
  EXPECT_EQ(s.press("Esc").tool, "probe");
  EXPECT_EQ(probe->cancels, 1);

  // Shift locks the direction that is snapped to at that moment, so the pointer first goes close
  // to the red axis.
  s.hover({20, 0.2, 0});
  s.press("Shift");
  EXPECT_EQ(snapped_at({7, 9, 0}), (Vec3{7, 0, 0}));
  s.release("Shift");
  EXPECT_EQ(snapped_at({7, 9, 0}), (Vec3{7, 9, 0}));
}

TEST_F(ToolInput, ShortcutsNeedTheirExactModifiersAndBindingsReplaceThem) {
  s.edge({0, 0, 0}, {1, 0, 0});
  s.press("a", {.ctrl = true, .alt = true});
  EXPECT_TRUE(s.selection.empty());
  s.press("A", {.ctrl = true});
  EXPECT_EQ(s.selection.size(), 1u);
  EXPECT_EQ(s.press(" ").tool, "select");

  // The new table replaces the old one: Ctrl+Z no longer undoes, which leaves the edge's step in
  // place. The second entry shows that the case of a modifier does not matter and that `Del`
  // matches the key `Delete`.
  set_key_bindings(s, {{{"Ctrl+Z", "no_such_command"}, {"ctrl+Del", "undo"}}});
  s.press("z", {.ctrl = true});
  EXPECT_EQ(s.undo.size(), 1u);
  s.press("Delete", {.ctrl = true});
  EXPECT_EQ(s.undo.size(), 0u);
}

TEST_F(ToolInput, FeedbackIsWrittenWhole) {
  EXPECT_EQ(
      json::compact(tool_feedback_json(s.hover({0.25, 20, 0}))),
      R"({"cursor":"arrow","hover":null,"inference":{"annotation":null,"color":[58,152,82,255],"dashed":false,)"
      R"("direction":[0.0,1.0,0.0],"entity":null,"face_normal":null,"guide":[[0.0,0.0,0.0],[0.0,20.0,0.0]],)"
      R"("in_instance":false,"kind":{"on_axis":"green"},"locked":false,"point":[0.0,20.0,0.0],)"
      R"("tooltip":"On Green Axis"},"marked":[],"preview":{"faces":[],"lines":[],"points":[]},"status":"Probing.",)"
      R"("tool":"probe","tooltip":null,"vcb_label":"","vcb_value":""})");

  // The request appears in the JSON only when there is one; the full text above has no such key.
  Json asking = tool_feedback_json({.hover = {{{InstanceId{3}}, EdgeId{7}}}, .request = EditTextRequest{"a1", "Pond"}});
  EXPECT_EQ(json::compact(asking["hover"]), R"({"id":{"Edge":7},"path":[3]})");
  EXPECT_EQ(json::compact(asking["request"]), R"({"id":"a1","kind":"edit_text","text":"Pond"})");
  EXPECT_EQ(json::compact(tool_option_to_json({"sides", "Sides", CountOption{3, 1, 100}})),
            R"({"label":"Sides","name":"sides","value":{"kind":"count","max":100,"min":1,"value":3}})");
}

TEST(PickOnPlane, ProjectsASnappedPointAndOtherwiseFollowsTheRay) {
  // The plane is where z - 10 = 0, so at height 10. The downward ray falls 20 to reach it, which
  // takes 20 / 0.8 = 25 lengths and carries it 25 * 0.6 = 15 along x.
  const Plane table{kUnitZ, -10};
  const Ray down{{0, 0, 30}, {0.6, 0, -0.8}};
  EXPECT_EQ(pick_on_plane(new_inference_result({1, 2, 3}, InferenceKind::Endpoint), down, table), (Vec3{1, 2, 10}));
  const InferenceResult free = new_inference_result({1, 2, 3}, InferenceKind::Free);
  EXPECT_EQ(pick_on_plane(free, down, table), (Vec3{15, 0, 10}));
  EXPECT_EQ(pick_on_plane(free, {{0, 0, 30}, {0.6, 0, 0.8}}, table), (Vec3{15, 0, 10}));
  // A level ray never meets the plane, so even a free point is projected straight onto it.
  EXPECT_EQ(pick_on_plane(free, {{0, 0, 30}, kUnitX}, table), (Vec3{1, 2, 10}));
}

}  // namespace
}  // namespace qm
