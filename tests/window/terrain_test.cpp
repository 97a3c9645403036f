/*
 * Builds two grids, raises a hill, stamps a shed into the terrain and flips an edge, checking the
 * prompts and that each tool adds one undo step. The same test runs at the top level and in an
 * open group. Pointer events aim at world points projected through a fixed camera, while commands
 * such as rectangle take the open group's coordinates, so the fixture converts between the two.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"

// A terrain shaped in the window with the sandbox tools, at the top level and inside a turned, scaled group.
namespace qm {
namespace {

using testing::StartsWith;

// The parameter is true for the run inside the group.
struct SandboxWindow : testing::TestWithParam<bool> {
  SandboxWindow() {
    window.call("ui.resize", {{"width", 1200}, {"height", 800}});
    window.await("/window/0", 1200);
    window.run("units", {{"length", "in"}});
    camera = {{"eye", {50, -160, 170}},      {"target", {50, 30, 0}}, {"up", {0, 0, 1}},
              {"projection", "Perspective"}, {"fov_deg", 35},         {"ortho_height", 400}};
    // The same camera serves on_screen, so a test that moves the view must update this field too,
    // or its clicks will miss.
    window.call("camera.set", {{"camera", camera}});
    if (!GetParam()) return;
    // An empty group, turned about the vertical and scaled evenly, opened for editing.
    const Json box = window.run("rectangle", {{"corner", {0, 0, 0}}, {"size", {1, 1}}});
    const Json group = window.run("make_group", {{"ids", box["faces"]}});
    window.run("rotate", {{"ids", {group["instance"]}}, {"angle", 28.6}});
    window.run("scale", {{"ids", {group["instance"]}}, {"factor", 2}});
    window.run("move", {{"ids", {group["instance"]}}, {"vector", {-30, 20, 3}}});
    window.run("edit_group", {{"id", group["instance"]}});
    // The group is opened first, so that this clears its contents and leaves the group itself in
    // place.
    window.run("select_all");
    window.run("delete");
  }

  Vec2 on_screen(const Vec3& point) { return window.viewport_point(camera, point); }

  Json pointer(std::string_view kind, const Vec3& point) {
    const Vec2 at = on_screen(point);
    return window.call("tool.pointer", {{"x", at.x}, {"y", at.y}, {"kind", kind}});
  }

  /// A world point in the open context: the group is turned by 28.6 degrees, scaled by 2 and moved.
  Vec3 to_context(const Vec3& world) const {
    if (!GetParam()) return world;
    // Undoes the constructor's steps in reverse: the move, the scale, then the turn. World (-30,
    // 20, 3) becomes the group's origin.
    const Vec3 p = (world - Vec3{-30, 20, 3}) / 2;
    const double a = -28.6 * kPi / 180;
    return {p.x * std::cos(a) - p.y * std::sin(a), p.x * std::sin(a) + p.y * std::cos(a), p.z};
  }

  /// The height in the world of a height in the open context.
  double world_z(double z) const { return GetParam() ? 3 + 2 * z : z; }

  // The names of the undo steps, the latest last.
  Json undo() { return window.call("model.inspect")["undo"]; }

  std::string status() { return window.call("tool.state")["status"]; }

  // The desktop is declared before the window, which needs it from construction until its own end.
  VirtualDesktop desktop;
  RunningWindow window{desktop};
  Json camera;
};

TEST_P(SandboxWindow, TheToolsShapeATerrainEachInOneStep) {
  // Preparing the group may have left steps already, so later counts start from here.
  const std::size_t steps = undo().size();
  window.call("tool.start", {{"command", "sandbox_from_scratch"}});
  EXPECT_EQ(status(), "Click the origin of the grid (type the grid spacing first).");
  window.call("vcb.input", {{"text", "10\""}});
  pointer("down", {0, 0, 0});
  EXPECT_EQ(status(), "Click to set the width and direction of the grid, or type it.");
  pointer("down", {100, 0, 0});
  EXPECT_EQ(status(), "Click to set the depth of the grid, or type it.");
  pointer("down", {100, 60, 0});
  ASSERT_EQ(undo().size(), steps + 1);
  EXPECT_EQ(undo().back(), "From Scratch");
  // The second grid takes its origin from a click and both its sizes from one typed text.
  pointer("down", {0, 80, 0});
  window.call("vcb.input", {{"text", "50\",30\""}});
  ASSERT_EQ(undo().size(), steps + 2);
  window.screenshot(GetParam() ? "grids_in_a_group" : "grids");

  window.call("tool.start", {{"command", "sandbox_smoove"}});
  window.call("vcb.input", {{"text", "30\""}});
  pointer("down", {50, 30, 0});
  EXPECT_EQ(status(), "Move up or down and click (or type the offset). Esc cancels.");
  // Same x and y with a growing height, so the pointer climbs the screen. The press, both drags
  // and the release make one undo step.
  pointer("drag", {50, 30, 10});
  pointer("drag", {50, 30, 20});
  window.screenshot(GetParam() ? "smoove_in_a_group" : "smoove");
  pointer("up", {50, 30, 20});
  ASSERT_EQ(undo().size(), steps + 3);
  EXPECT_EQ(undo().back(), "Smoove");

  // In the group, (88, 48, 0) less the move and halved is (59, 14, -1.5), and turned back about
  // (58.5, -16.0, -1.5). The shed uses only x and y and stands at height 0.
  const Vec3 middle = to_context({88, 48, 0});
  const Json shed = window.run("rectangle", {{"corner", {middle.x - 6, middle.y - 6, 0}}, {"size", {12, 12}}});
  window.run("pushpull", {{"face", shed["faces"][0]}, {"distance", -15}});
  window.run("make_group", {{"ids", window.run("select_all_connected", {{"ids", shed["faces"]}})["selection"]}});
  window.run("select_none");
  // Counted afresh, so that the steps spent on building the shed don't matter.
  const std::size_t before_stamp = undo().size();
  window.call("tool.start", {{"command", "sandbox_stamp"}});
  EXPECT_THAT(status(), StartsWith("Click the group or component to stamp into the terrain"));
  // Aims at the middle of the shed's top: height 15 at the top level, 3 + 2 × 15 = 33 in the
  // group.
  pointer("down", {88, 48, world_z(15)});
  EXPECT_EQ(status(), "Move up or down to set the height of the pad and click (or type it).");
  window.call("tool.key", {{"key", "Enter"}});
  ASSERT_EQ(undo().size(), before_stamp + 1);
  EXPECT_EQ(undo().back(), "Stamp");

  window.call("tool.start", {{"command", "sandbox_flip_edge"}});
  // At the top level, (14, 6) lies on the diagonal from (20, 0) to (10, 10) of a 10" cell. The
  // move comes first because the tooltip is checked before the click changes the edge.
  pointer("move", {14, 6, 0});
  EXPECT_EQ(window.call("tool.state")["tooltip"], "Flip Edge");
  pointer("down", {14, 6, 0});
  ASSERT_EQ(undo().size(), before_stamp + 2);
  EXPECT_EQ(undo().back(), "Flip Edge");
  EXPECT_EQ(status(), "Click to flip the highlighted edge between two triangles.");
  window.screenshot(GetParam() ? "stamped_in_a_group" : "stamped");
}

// Bool() gives false and then true; the function turns them into readable test names.
INSTANTIATE_TEST_SUITE_P(, SandboxWindow, testing::Bool(),
                         [](const auto& run) { return run.param ? "InATurnedScaledGroup" : "AtTheTop"; });

}  // namespace
}  // namespace qm
