/*
 * Draws, pulls, orbits, selects and undoes with simulated keys and mouse, then checks the model
 * and camera over the window's calls. Each step builds on the one before, so the waits between
 * them keep the next input from arriving too early.
 */
#include <gmock/gmock.h>

#include "fixtures/running_window.h"

namespace qm {
namespace {

TEST(Modelling, APersonDrawsABoxOrbitsSelectsAndUndoes) {
  VirtualDesktop desktop;
  RunningWindow window(desktop);
  window.call("ui.resize", {{"width", 1000}, {"height", 700}});
  window.await("/window/0", 1000);
  window.await("/viewport/renderer", "gpu");
  const Json rect = window.inspect("/viewport/rect");
  // Turns fractions of the viewport into whole coordinates. The rectangle is read once, after the
  // resize has shown.
  const auto at = [&](double x, double y) {
    return Vec2{std::round(rect[0].get<double>() + x * rect[2].get<double>()),
                std::round(rect[1].get<double>() + y * rect[3].get<double>())};
  };
  const auto drag = [&](const std::string& button, Vec2 from, Vec2 to) {
    window.move_pointer(from);
    desktop.input({"mousedown", button});
    window.move_pointer(midpoint(from, to));
    window.move_pointer(to);
    desktop.input({"mouseup", button});
  };
  const auto await_model = [&](const std::string& pointer, const Json& value) {
    wait_until(pointer, [&] { return window.call("model.inspect").at(Json::json_pointer(pointer)) == value; });
  };

  window.press_keys({"r"});
  window.click(at(0.3, 0.62));
  window.click(at(0.7, 0.68));
  await_model("/counts/faces", 1);

  window.press_keys({"p"});
  window.click(at(0.5, 0.65));
  window.move_pointer(at(0.5, 0.55));
  window.screenshot("pulling");
  desktop.input({"type", "4' 6\""});
  window.press_keys({"Return"});
  await_model("/counts/faces", 6);
  // 4' 6" is 4 × 12 + 6 = 54 inches.
  EXPECT_NEAR(window.call("model.inspect")["bounds"]["max"][2].get<double>(), 54, 1e-9);

  const Json before = window.call("camera.get");
  drag("2", at(0.5, 0.2), at(0.55, 0.22));
  wait_until("the orbit", [&] { return window.call("camera.get") != before; });

  window.press_keys({"space"});
  drag("1", at(0.02, 0.02), at(0.98, 0.98));
  // A box has 6 faces and 12 edges.
  wait_until("the selection", [&] { return window.call("model.inspect")["selection"].size() == 6 + 12; });
  window.screenshot("selected_box");

  window.press_keys({"ctrl+z"});
  // One undo takes back the pull, so neither the orbit nor the selection may count as a step.
  await_model("/counts/faces", 1);
  EXPECT_EQ(window.quit(), 0);
}

}  // namespace
}  // namespace qm
