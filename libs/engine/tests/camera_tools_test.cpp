/*
 * Drives the camera tools with simulated pointer and key events and checks where the eye, the
 * target and the field of view end up. The fixture turns a pixel into a ray through the current
 * camera, hands it to the session's active tool and reads the result from the same camera, so a
 * test starts a tool before it drags. The destructor then checks that the undo list holds no more
 * steps than the test's setup accounts for.
 */
#include <cmath>

#include "engine/tests/tool_test.h"
#include "engine/view/transition.h"
#include "render/camera/view.h"

namespace qm {
namespace {

/// Someone at the origin who looks north, through a viewport of 1200 by 600 pixels.
class CameraTools : public ToolTest {
 protected:
  CameraTools() { camera = {.eye = {0, 0, 66}, .target = {0, 100, 66}}; }
  ~CameraTools() override { EXPECT_LE(s.undo.size(), steps_of_setup) << "moving the camera is no undo step"; }

  Projector projector() const { return ViewParams{.camera = camera, .width = 1200, .height = 600}; }
  Vec3 heading() const { return camera_basis(camera).forward; }
  Vec2 pixel_of(const Vec3& point) const { return world_to_screen(projector(), point).value().pixel; }

  // The projector is built anew for the event, since the one before may have moved the camera. In
  // perspective the pick scale needs the eye and the size of a pixel at distance 1; otherwise one
  // size will do.
  ToolView send(PointerKind kind, Vec2 pixel, Held held = {}) {
    const Projector view = projector();
    const double size = view.pixel_size_at(1);
    const PickScale scale = view.perspective ? PickScale(PerspectiveScale{camera.eye, size}) : OrthographicScale{size};
    return tool_pointer_event(s, {.kind = kind,
                                  .ray = view_ray(view, pixel),
                                  .scale = scale,
                                  .x = pixel.x,
                                  .y = pixel.y,
                                  .shift = held.shift,
                                  .ctrl = held.ctrl})
        .value();
  }

  // Two Drag events go out, at half the way and at its end. A tool that added up whole offsets
  // from the press would overshoot: {80, -30} would become {120, -45}.
  void drag_by(Vec2 way, Held held = {}, Vec2 from = {600, 300}) {
    send(PointerKind::Down, from, held);
    send(PointerKind::Drag, from + way * 0.5, held);
    send(PointerKind::Drag, from + way, held);
    send(PointerKind::Up, from + way, held);
  }

  Camera& camera = s.model.camera;
  std::size_t steps_of_setup = 0;
};

QM_TOOL_SUITE(CameraTools);

Vec3 compass(double degrees) { return {std::sin(to_radians(degrees)), std::cos(to_radians(degrees)), 0}; }

TEST_P(CameraTools, OrbitSwingsAboutTheTargetAndStopsATransition) {
  s.scene_transition = std::make_shared<SceneTransition>();
  s.start("orbit");
  send(PointerKind::Drag, {10, 10});
  send(PointerKind::Drag, {3e5, 10});
  EXPECT_TRUE(near(camera.eye, {0, 0, 66})) << "neither a drag without a press nor a leap moves anything";

  // 225 pixels make a quarter turn, 0.4 degrees a pixel: the eye goes from 100 south of the target
  // to 100 west of it.
  drag_by({225, 0});
  EXPECT_TRUE(near(camera.eye, {-100, 100, 66}));
  EXPECT_TRUE(near(camera.target, {0, 100, 66}));
  EXPECT_FALSE(s.scene_transition);
}

TEST_P(CameraTools, PanKeepsTheTargetUnderThePointer) {
  s.start("pan");
  for (const Projection projection : {Projection::Perspective, Projection::Parallel}) {
    camera.projection = projection;
    // Read again for the second projection, because the first pan has carried the target along
    // with the eye.
    const Vec3 held = camera.target;
    drag_by({80, -30});
    EXPECT_LT(distance(pixel_of(held), Vec2{680, 270}), 1e-6);
  }
}

TEST_P(CameraTools, ZoomGoesNearerOrWithShiftWidensTheView) {
  s.start("zoom");
  drag_by({0, -100});
  EXPECT_NEAR(distance(camera.eye, camera.target), 100 / std::pow(1.01, 100), 1e-9);
  drag_by({0, 40}, {.shift = true});
  EXPECT_EQ(camera.fov_deg, 45);
}

TEST_P(CameraTools, TheFieldOfViewIsDraggedOrTyped) {
  s.start("field_of_view");
  drag_by({0, 1000});
  EXPECT_EQ(camera.fov_deg, 120);
  // The angle fits a picture 24 mm high: 2 · atan(12 / 35) is about 37.8 degrees. By that rule 1mm
  // below would give some 170 degrees, beyond the limit of 120.
  for (const auto& [typed, shown] : {std::pair{"35 MM", "37.8 deg"}, {"50 deg", "50.0 deg"}, {" 2.5°", "2.5 deg"}}) {
    EXPECT_EQ(s.type(typed).vcb_value, shown);
  }
  for (const char* typed : {"150", "0mm", "1mm", "wide", "deg"}) {
    EXPECT_EQ(s.type_error(typed), "field of view: type degrees (1…120) or a focal length like 35mm") << typed;
  }
}

TEST_P(CameraTools, ZoomWindowEnlargesTheRectangleUntilItMeetsTheEdges) {
  s.start("zoom_window");
  for (const Projection projection : {Projection::Perspective, Projection::Parallel, Projection::TwoPoint}) {
    // Of the two windows the first is the wider and the second the taller.
    for (const Vec2 size : {Vec2{300, 100}, Vec2{-40, -150}}) {
      camera = {.eye = {0, 0, 66}, .target = {0, 100, 66}, .projection = projection};
      const Vec2 from{100, 350};
      const Vec3 corner = unproject_pixel(projector(), from, 100);
      drag_by(size, {}, from);
      // The view grows by the smaller ratio: 1200/300 = 4 rather than 600/100 = 6, then 600/150 =
      // 4 rather than 1200/40 = 30. The starting corner lay half a rectangle from its centre, so
      // it ends two sizes from the middle of the viewport, at (0, 100) and (680, 600).
      EXPECT_LT(distance(pixel_of(corner), Vec2{600, 300} - size * 2), 1e-6);
    }
  }

  const Vec3 clicked = unproject_pixel(projector(), {902, 101}, distance(camera.eye, camera.target));
  const double pixel = pixel_world_size(projector(), clicked);
  // Too short for a rectangle, this counts as a click where it ends, at (902, 101).
  drag_by({2, 1}, {}, {900, 100});
  EXPECT_TRUE(near(camera.target, clicked));
  EXPECT_NEAR(pixel_world_size(projector(), clicked), pixel / 2, 1e-9);

  send(PointerKind::Down, {100, 100});
  EXPECT_EQ(send(PointerKind::Drag, {200, 200}).preview.lines.size(), 4u);
  s.press("Escape");
  send(PointerKind::Up, {200, 200});
  EXPECT_TRUE(near(camera.target, clicked));
}

TEST_P(CameraTools, PositionCameraStandsOnWhatIsClickedAndHandsOverToLookAround) {
  box({{10, 200, 0}, {60, 260, 20}});
  // The box is an undo step of its own, which the destructor has to allow for.
  steps_of_setup = 1;
  const Camera before = camera;
  s.start("position_camera");
  EXPECT_EQ(s.click({30, 230, 20}).tool, "look_around");
  EXPECT_TRUE(near(camera.eye, {30, 230, 86}));
  EXPECT_TRUE(near(heading(), kUnitY));

  camera = before;
  s.start("position_camera");
  EXPECT_EQ(s.type_error("10000000"), "that eye height is out of range");
  s.type("50");
  s.drag({10, 200, 20}, {60, 200, 20});
  EXPECT_TRUE(near(camera.eye, {10, 200, 70}));
  // From the eye at (10, 200, 70) to the end of the drag at (60, 200, 20) the way is (50, 0, -50).
  EXPECT_TRUE(near(heading(), Vec3{1, 0, -1} / std::sqrt(2)));
}

TEST_P(CameraTools, LookAroundTurnsTheHead) {
  s.start("look_around");
  drag_by({100, 0});
  EXPECT_TRUE(near(heading(), compass(30)));
  drag_by({0, 100});
  s.type("2m");
  EXPECT_NEAR(heading().z, -0.5, 1e-9);
  EXPECT_TRUE(near(camera.eye, {0, 0, 2000 / 25.4}));
}

TEST_P(CameraTools, WalkStridesInProportionToTheEyeHeight) {
  s.start("walk");
  drag_by({0, -10});
  drag_by({0, -10}, {.ctrl = true});
  drag_by({50, -10}, {.shift = true});
  s.press("ArrowDown");
  s.release("ArrowDown");
  // A stride is a third of the eye height, 66 / 3 = 22, and Ctrl triples it. With Shift the drag
  // lifts the eye by 22 and its 50 pixels sideways do nothing. The step back is still 22 with the
  // eye at 88, so the lift leaves the stride as it was; the height typed below changes it to 30 /
  // 3 = 10.
  EXPECT_TRUE(near(camera.eye, {0, 22 + 66 - 22, 88}));

  s.type("30");
  s.press("Left");
  s.press("Up");
  EXPECT_TRUE(near(camera.eye, Vec3{0, 66, 30} + compass(-5) * 10));
}

}  // namespace
}  // namespace qm
