/*
 * Runs the camera commands on small sessions and compares the resulting eye, target and projection
 * with positions worked out by hand. The shared starting camera looks along +y from 100 away with
 * a right angle of view, so that half the height in view equals the distance. Later tests cover
 * framing, the change between projections, the walk through earlier views, and the requests that
 * must be refused.
 */
#include <cmath>

#include <gtest/gtest.h>

#include "engine/tests/command_expectations.h"
#include "engine/tests/near.h"

namespace qm {
namespace {

/// At eye level, looking north at a point 100 away, with a right angle of view.
constexpr Camera kLookingNorth{.eye = {0, -100, 60}, .target = {0, 0, 60}, .fov_deg = 90};

TEST(CameraCommands, EachMotionGoesTheWayThatItSays) {
  const double diagonal = 100 / std::sqrt(2.0);
  // Each row starts again from `kLookingNorth`. Orbiting by 450 is a full turn and 90 degrees
  // more. Walking turns first, so a left turn of 90 sends the 10 forward to -x. Where only a
  // direction is given, the target stays 100 from the eye: looking towards (3, 0, 4) puts it at
  // (60, 0, 80).
  const struct {
    std::string_view command, arguments;
    Vec3 eye, target;
  } motions[]{
      {"orbit", R"({"dx": 450})", {-100, 0, 60}, {0, 0, 60}},
      {"orbit", R"({"dy": -45})", {0, -diagonal, 60 + diagonal}, {0, 0, 60}},
      {"orbit", R"({"dx": 90, "dy": 89})", {-100, 0, 60}, {0, 0, 60}},  // A tilt up to the pole is dropped.
      {"pan", R"({"dx": "1'", "dy": 5})", {12, -100, 65}, {12, 0, 65}},
      {"zoom", R"({"factor": 4})", {0, -25, 60}, {0, 0, 60}},
      {"zoom_window", R"({"corners": [[0,0,0], [30,0,40]]})", {15, -25, 20}, {15, 0, 20}},
      {"walk", R"({"turn": 90, "forward": 10, "up": 2})", {-10, -100, 62}, {-110, -100, 62}},
      {"look_around", R"({"yaw": -90, "pitch": 45, "eye_height": 0})", {0, -100, 0}, {diagonal, -100, diagonal}},
      {"position_camera", R"({"point": [5,5,4]})", {5, 5, 70}, {5, 105, 70}},
      {"position_camera", R"({"point": [0,0,0], "eye_height": 0, "look_at": [3,0,4]})", {}, {60, 0, 80}},
      // Its points are lengths, as every command's are.
      {"set_camera",
       R"({"camera": {"eye": ["1m", 0, "2m"], "target": [0, "25.4mm", 0], "up": [0,0,1], "projection": "Parallel",
                      "fov_deg": 35, "ortho_height": "1m"}})",
       {1000 / 25.4, 0, 2000 / 25.4},
       {0, 1, 0}},
      {"set_camera", R"({"camera": [["1'", 0, 0], [0, 0, 0], [0, 0, 1], "Perspective", 35, 9]})", {12, 0, 0}, {}},
      {"view_top", "{}", {0, 0, 160}, {0, 0, 60}},
      {"view_right", "{}", {100, 0, 60}, {0, 0, 60}},
  };
  for (const auto& [command, arguments, eye, target] : motions) {
    TestSession s;
    s.model.camera = kLookingNorth;
    s.run(command, json::parse(arguments).value());
    EXPECT_TRUE(near(s.model.camera.eye, eye)) << command << arguments;
    EXPECT_TRUE(near(s.model.camera.target, target)) << command << arguments;
    // Moving the camera is no edit: it leaves no undo step and no unsaved change.
    EXPECT_TRUE(s.undo.empty() && !s.modified) << command;
  }
}

TEST(CameraCommands, FramingPutsTheSphereAroundTheModelOrTheSelectionInView) {
  TestSession s;
  s.model.camera = kLookingNorth;
  const InstanceId shed = s.box_group({0, 0, 0}, {20, 30, 60}, mat4_translation({100, 0, 0}));
  // The box measures 20 by 30 by 60, so its diagonal is 70 and the sphere's radius 35. Moved by
  // 100 in x, its centre is (110, 15, 30).
  EXPECT_EQ(s.run("view_back")["camera"]["target"], Json(Vec3{110, 15, 30}));
  // The distance is the radius over the sine of half the angle of view, here 45 degrees, with a
  // tenth added as margin.
  EXPECT_TRUE(near(s.model.camera.eye, {110, 15 + 1.1 * 35 * std::sqrt(2.0), 30}));

  s.run("edit_group", {{"id", shed}});
  // The point is in the group's own coordinates, yet the camera must aim at (110, 15, 60), the
  // same face centre in the world.
  s.run("select", {{"ids", {face_at_point(s.entities(), {10, 15, 60}).value()}}});
  s.run("zoom_selection");
  EXPECT_TRUE(near(s.model.camera.target, {110, 15, 60}));
  EXPECT_NEAR(s.run("zoom_extents")["ortho_height"], 2.2 * 35, 1e-9);
}

TEST(CameraCommands, AParallelViewShowsWhatThePerspectiveDidAndKeepsItsZoom) {
  TestSession s;
  s.model.camera = kLookingNorth;
  // At distance 100 a right angle shows 2 * 100 * tan(45°) = 200. After zooming by 2 it is 100,
  // and asking for the parallel view again must not work it out anew from the perspective.
  EXPECT_NEAR(s.run("parallel_projection")["ortho_height"], 200, 1e-9);
  s.run("zoom", {{"factor", 2}});
  EXPECT_NEAR(s.run("parallel_projection")["ortho_height"], 100, 1e-9);
  EXPECT_EQ(s.run("position_camera", {{"point", Vec3{}}})["projection"], "Perspective");
  // A 12 mm lens gives 90 degrees for a picture 24 mm high: twice the arctangent of 12 / 12.
  EXPECT_NEAR(s.run("field_of_view", {{"focal_length", 12}})["fov_deg"], 90, 1e-9);
}

TEST(CameraCommands, PreviousAndNextWalkTheViewsUntilANewOneCutsOffTheRest) {
  TestSession s;
  EXPECT_THAT(s.error("camera_previous"), testing::EndsWith("no previous view"));
  const Json first = s.run("zoom");
  const Json second = s.run("view_front")["camera"];
  s.run("view_top");
  EXPECT_EQ(s.run("camera_previous"), second);
  EXPECT_EQ(s.run("camera_previous"), first);
  // The top view still lies ahead at this point, and the pan below is what cuts it off.
  EXPECT_EQ(s.run("camera_next"), second);

  // A whole camera takes the place of the motion, so `dx` is not even parsed; otherwise this text
  // would be refused as a length.
  EXPECT_EQ(s.run("pan", {{"camera", first}, {"dx", "unread"}}), first);
  EXPECT_THAT(s.error("camera_next"), testing::EndsWith("no next view"));
  EXPECT_EQ(s.run("camera_previous"), second);
}

TEST(CameraCommands, WhatGivesNoViewIsRefused) {
  TestSession s;
  // Looking straight down matters to the cases below: an orbit by 10 and a `look_around` without
  // arguments ask for very little, and are refused from this view. The focal length of 5 fails
  // because it would need about 135 degrees, over the limit of 120, while 0 counts as not given.
  s.run("view_top");
  expect_refusals(s, {{"set_camera", "{}", "`camera` is required"},
                      {"set_camera", R"({"camera": {"eye": [0,0,1]}})", "(missing field `target`)"},
                      {"set_camera", R"({"camera": [[0,0,0], [0,0,0], [0,0,1], "Parallel", 35, 9]})", "out of range)"},
                      {"orbit", R"({"dx": 10})", "cannot orbit that far"},
                      {"look_around", "{}", "cannot look that way"},
                      {"look_around", R"({"eye_height": 2e7})", "that eye height is out of range"},
                      {"zoom", R"({"factor": 0})", "a positive number in a sensible range"},
                      {"field_of_view", R"({"focal_length": 5})", "`degrees` must be 1…120"},
                      {"field_of_view", R"({"focal_length": 0})", "(or `focal_length` in mm) is required"},
                      {"zoom_window", R"({"corners": [[0,0,0]]})", "`corners` needs exactly two points"},
                      {"zoom_window", R"({"corners": [[1,1,1], [1,1,1]]})", "the corners must differ"},
                      {"walk", R"({"forward": 2e8})", "cannot walk that far"},
                      {"position_camera", R"({"point": [0,0,0], "eye_height": 1e7})", "cannot stand there"}});
}

}  // namespace
}  // namespace qm
