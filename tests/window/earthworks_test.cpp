/*
 * Shapes a flat terrain with three tools in turn and checks after each that exactly one undo step
 * was added and that the status line reports the volumes. Points are given in model coordinates
 * and turned into viewport positions through a camera that the fixture sets and keeps. The three
 * shapes lie on separate parts of the ground, and the steps are counted from where the fixture
 * left off.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "fixtures/running_window.h"

// The ground shaped in the window: a brush stroke, a terrace and a pond, each drawn with its tool.
namespace qm {
namespace {

using testing::ContainsRegex;
using testing::StartsWith;

struct EarthworksWindow : testing::Test {
  EarthworksWindow() {
    window.call("ui.resize", {{"width", 1200}, {"height", 800}});
    window.await("/window/0", 1200);
    window.run("units", {{"length", "in"}});
    // Kept as a member because `pointer` projects with the same values that `camera.set` receives;
    // if the two differed, clicks would land beside the points meant.
    camera = {{"eye", {300, -350, 500}},     {"target", {300, 200, 0}}, {"up", {0, 0, 1}},
              {"projection", "Perspective"}, {"fov_deg", 35},           {"ortho_height", 400}};
    window.call("camera.set", {{"camera", camera}});
    window.run("sandbox_from_scratch", {{"origin", {0, 0, 0}}, {"size", {600, 400}}, {"spacing", 20}});
    window.run("select_none");
  }

  Json pointer(std::string_view kind, const Vec3& point) {
    const Vec2 at = window.viewport_point(camera, point);
    return window.call("tool.pointer", {{"x", at.x}, {"y", at.y}, {"kind", kind}});
  }

  Json undo() { return window.call("model.inspect")["undo"]; }
  std::string status() { return window.call("tool.state")["status"]; }

  VirtualDesktop desktop;
  RunningWindow window{desktop};
  Json camera;
};

TEST_F(EarthworksWindow, AStrokeATerraceAndAPondEachInOneStep) {
  const std::size_t steps = undo().size();
  window.call("tool.start", {{"command", "garden_raise_lower"}});
  // Down, drags and up form a single stroke, so they may add only one step.
  pointer("down", {80, 80, 0});
  pointer("drag", {120, 80, 0});
  pointer("drag", {160, 80, 0});
  pointer("up", {160, 80, 0});
  // Asserted rather than expected, as the next check reads the last entry of this list.
  ASSERT_EQ(undo().size(), steps + 1);
  EXPECT_EQ(undo().back(), "Sculpt Terrain");
  EXPECT_THAT(status(), ContainsRegex(R"(\(cut [0-9.]+ m³, fill [0-9.]+ m³\)$)"));

  window.call("tool.start", {{"command", "garden_grade"}});
  EXPECT_THAT(status(), StartsWith("Click the corners of the pad on the terrain;"));
  for (const Vec3& corner : {Vec3{320, 220, 0}, Vec3{480, 220, 0}, Vec3{480, 340, 0}, Vec3{320, 340, 0}}) {
    pointer("down", corner);
  }
  window.call("tool.key", {{"key", "Enter"}});
  EXPECT_THAT(status(), StartsWith("Move up or down to set the pad's height and click;"));
  window.screenshot("terrace_height");
  // Typing the height replaces the click that the status asks for, and the `m` overrides the
  // inches set above.
  window.call("vcb.input", {{"text", "0.3m,2%"}});
  ASSERT_EQ(undo().size(), steps + 2);
  EXPECT_EQ(undo().back(), "Grade Terrain");
  // The cut may be 0.00 but the fill must reach 1 m³: a pad of 160 by 120 inches covers about 12.4
  // m², and 0.3 m of rise comes to some 3.7 m³.
  EXPECT_THAT(status(), ContainsRegex(R"(\(cut [0-9]+\.[0-9][0-9] m³, fill [1-9][0-9]*\.[0-9][0-9] m³\)$)"));

  window.call("tool.start", {{"command", "pond"}});
  EXPECT_THAT(status(), StartsWith("Pond (natural): click the corners of the outline;"));
  for (const Vec3& corner : {Vec3{60, 200, 0}, Vec3{240, 200, 0}, Vec3{240, 340, 0}, Vec3{60, 340, 0}}) {
    pointer("down", corner);
  }
  window.call("tool.key", {{"key", "Enter"}});
  ASSERT_EQ(undo().size(), steps + 3);
  EXPECT_EQ(undo().back(), "Pond");
  // Both numbers must start with a digit above zero, so a pond that digs nothing or holds no water
  // fails.
  EXPECT_THAT(status(), ContainsRegex(R"(\(cut [1-9][0-9]*\.[0-9][0-9] m³, water [1-9][0-9]* l\)$)"));
  window.screenshot("terrace_and_pond");
}

}  // namespace
}  // namespace qm
