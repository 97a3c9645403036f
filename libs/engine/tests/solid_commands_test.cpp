/*
 * Combines overlapping boxes through the solid and intersect commands and through the click tools,
 * and checks volumes, reports, selection, refusals and undo. Each case starts from a fresh
 * session, fed either with a command name and JSON or with pointer events from above. Results are
 * read back from the command's report, the tool's view or the model, which all describe the same
 * session, so the order of commands and clicks within a test matters.
 */
#include <gtest/gtest.h>

#include "engine/edit_context.h"
#include "engine/tests/fixtures/test_session.h"
#include "engine/tool_input.h"
#include "model/solids/volume.h"

namespace qm {
namespace {

/// Two cubes of 1000 that share 250.
struct TwoCubes : TestSession {
  // They overlap from 5 to 10 in x and y over the full height: 5 * 5 * 10 = 250. The union is 2000
  // - 250 = 1750, and one cube less the other is 750.
  InstanceId a = box_group({0, 0, 0}, {10, 10, 10});
  InstanceId b = box_group({5, 5, 0}, {15, 15, 10});

  Json both() const { return {{"ids", Json::array({a, b})}}; }
  // Reads the first selected instance, so the selection must not be empty.
  double selected_volume() const { return solid_volume(model, Owner::root(), *selection.instances.begin()).value(); }
};

TEST(SolidCommands, ReportWhatCameOutAndSelectIt) {
  const std::pair<std::string_view, std::vector<double>> cases[]{
      {"outer_shell", {1750}},   {"solid_union", {1750}}, {"solid_intersect", {250}},
      {"solid_subtract", {750}}, {"solid_trim", {750}},   {"solid_split", {750, 750, 250}}};
  for (const auto& [command, volumes] : cases) {
    SCOPED_TRACE(command);
    // Each command replaces or removes cubes, so the next one needs a new pair.
    TwoCubes s;
    const Json report = s.run(command, s.both());
    ASSERT_EQ(report.at("volumes").size(), volumes.size());
    for (std::size_t i = 0; i < volumes.size(); ++i) EXPECT_NEAR(report.at("volumes")[i], volumes[i], 1e-9);
    EXPECT_EQ(report.at("solid"), true);
    EXPECT_EQ(report.at("results"), Json(s.selection));
    EXPECT_EQ(report.contains("result"), command != "solid_split");
    EXPECT_EQ(report.contains("kept"), command == "solid_trim");
    // A trim keeps its cutter `a` and takes away `b` only; the other commands use up both.
    EXPECT_EQ(report.at("removed"), command == "solid_trim" ? Json::array({s.b}) : Json::array({s.a, s.b}));
  }
}

TEST(SolidCommands, RefuseWhatTheyCannotCombine) {
  TwoCubes s;
  const FaceId face = s.face(rectangle_corners({50, 50}, {60, 60}));
  const InstanceId far = s.box_group({30, 0, 0}, {31, 1, 1});
  const auto refusal = [&](std::string_view command, std::vector<EntityId> ids) {
    return s.error(command, {{"ids", ids}});
  };

  // The same id given twice counts as one solid.
  EXPECT_EQ(refusal("solid_union", {s.a, s.a}),
            "invalid parameters for `solid_union`: needs two or more solid "
            "groups/components (`ids` in click order, or select them)");
  // A trim takes exactly two solids, where a union takes two or more.
  EXPECT_TRUE(refusal("solid_trim", {s.a, s.b, far}).contains("needs two solid"));
  EXPECT_TRUE(refusal("solid_union", {s.a, face}).ends_with(id_text(face) + " is not a group or component"));
  EXPECT_EQ(refusal("solid_union", {s.a, InstanceId{999}}), "not allowed: not a solid group or component");
  EXPECT_EQ(refusal("solid_intersect", {s.a, far}), "not allowed: the solids do not overlap");
  open_entities_mut(s).instances.at_mut(far).locked = true;
  EXPECT_EQ(refusal("solid_union", {s.a, far}), "Locked groups and components cannot be changed");

  // A loose face among explicit `ids` is refused, but one in the selection is passed over and the
  // cubes are still joined.
  s.run("select", {{"ids", Json::array({face, s.a, s.b})}});
  EXPECT_NEAR(s.run("solid_union").at("volume"), 1750, 1e-9);
}

TEST(SolidCommands, WarnOfPiecesThatOnlyTouch) {
  TestSession s;
  // The boxes share just the vertical edge at x = 1, y = 1.
  const Json ids = Json::array({s.box_group({0, 0, 0}, {1, 1, 1}), s.box_group({1, 1, 0}, {2, 2, 1})});
  const Json report = s.run("solid_union", {{"ids", ids}});
  const std::string warning = "Union: the pieces touch only along an edge, so the result is 2 separate solid groups";
  EXPECT_EQ(report.at("message"), warning);
  EXPECT_TRUE(tool_view(s).status.starts_with(warning));
}

TEST(SolidTool, UnionGoesOnFromItsResult) {
  TwoCubes s;
  s.box_group({12, 12, 0}, {20, 20, 10});
  s.look_down();
  s.start("solid_union");
  const std::size_t steps = s.undo.size();
  s.click({2, 2, 10});
  // A second click on the same solid neither pairs it with itself nor drops it as the first.
  EXPECT_EQ(s.click({2, 2, 10}).marked, (std::vector<IndexSource>{{{}, s.a}}));
  s.click({13, 7, 10});
  // The result of the first union already stands as the first solid, so one click adds the third
  // box.
  EXPECT_EQ(s.click({18, 18, 10}).status, "Union: click the second solid group or component.");
  EXPECT_EQ(s.undo.size(), steps + 2);
  EXPECT_EQ(s.undo.back()->label, "Union");
  // The third box holds 8 * 8 * 10 = 640 and shares 3 * 3 * 10 = 90 with the second cube.
  EXPECT_NEAR(s.selected_volume(), 1750 + 640 - 90, 1e-9);
}

TEST(SolidTool, KeepsTheFirstSolidThroughARefusal) {
  TwoCubes s;
  s.box_group({20, 0, 0}, {30, 10, 10});
  s.face(rectangle_corners({-20, -20}, {-10, -10}));
  s.look_down();
  s.start("solid_split");
  EXPECT_EQ(s.hover({2, 2, 10}).tooltip, "Solid Group");
  const ToolView over_loose_face = s.click({-15, -15, 0});
  EXPECT_EQ(over_loose_face.cursor, ToolCursor::NotAllowed);
  EXPECT_EQ(over_loose_face.tooltip, "Not a solid group or component");

  s.click({2, 2, 10});
  // This box does not overlap the first cube. The refused click leaves that cube chosen, so the
  // next click can complete the split.
  EXPECT_FALSE(tool_pointer_event(s, s.event_at({25, 5, 10}, PointerKind::Down)));
  const ToolView done = s.click({13, 13, 10});
  EXPECT_EQ(s.selection.instances.size(), 3);
  EXPECT_EQ(done.status, "Split: click the first solid group or component.");
}

TEST(IntersectCommands, DrawTheCutsOfTheSelection) {
  TwoCubes s;
  // Passing `ids` does not stand in for a selection here.
  EXPECT_TRUE(s.error("intersect_with_model", s.both()).ends_with("nothing selected"));
  // The sheet ends at x = 4, so it meets the first cube but not the second, which starts at 5. It
  // is cut along y = 0, x = 0 and y = 10: three segments that divide it in two.
  const FaceId sheet = s.face(rectangle_corners({-5, -5}, {4, 20}, 5));
  s.run("select", {{"id", sheet}});
  const Json report = s.run("intersect_faces");
  EXPECT_EQ(report.at("segments"), 3);
  EXPECT_EQ(report.at("pairs"), 3);
  EXPECT_EQ(s.entities().faces.size(), 2);
  s.run("undo");
  EXPECT_EQ(s.entities().faces.size(), 1);
  EXPECT_EQ(s.entities().edges.size(), 4);
}

}  // namespace
}  // namespace qm
