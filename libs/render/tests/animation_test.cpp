/*
 * Checks how scenes become a timeline of segments and which camera the timeline gives at a time.
 * Most scenes here differ by an x offset alone, so one number tells where the camera is.
 */
#include "render/camera/animation.h"

#include <cmath>
#include <vector>

#include <gmock/gmock.h>

#include "render/tests/matchers.h"

namespace qm {
namespace {

using testing::ElementsAre;

/// Looks north at a target on the x axis.
Camera looking_at(double x) { return {.eye = {x, -100, 0}, .target = {x, 0, 0}}; }

Scenes scenes_at(std::initializer_list<double> xs) {
  Scenes scenes;
  for (const double x : xs) scenes.list.push_back({.camera = looking_at(x)});
  return scenes;
}

std::vector<std::size_t> scenes_of(const std::optional<AnimationTimeline>& timeline) {
  std::vector<std::size_t> scenes;
  for (const AnimationSegment& segment : timeline.value().segments) scenes.push_back(segment.scene);
  return scenes;
}

TEST(Animation, HoldsEachSceneAndEasesBetweenThem) {
  const AnimationTimeline timeline = animation_timeline(scenes_at({0, 64}), {}, {}).value();
  EXPECT_EQ(timeline.duration(), 1 + 2 + 1);
  // Hold 1, transition 2, hold 1. At 1.5 the transition is a quarter done, and easing by 3t^2 -
  // 2t^3 gives 0.15625 * 64 = 10. A time before the start shows the first scene.
  for (const auto& [time, x] : {std::pair{-5.0, 0.0}, {0.9, 0}, {1.5, 10}, {2, 32}, {3.5, 64}}) {
    const CameraAtTime at = animation_camera_at(timeline, time).value();
    EXPECT_THAT(at.camera.eye, IsAt(looking_at(x).eye)) << time;
    EXPECT_FALSE(at.finished);
  }
  EXPECT_TRUE(animation_camera_at(timeline, 4)->finished);
  EXPECT_EQ(animation_camera_at(timeline, 4)->camera, looking_at(64));
}

TEST(Animation, ALoopLeadsInOnceAndClosesItself) {
  const AnimationRequest playback{.from_current_view = true, .looping = true};
  const auto timeline = animation_timeline(scenes_at({0, 64}), looking_at(-500), playback);
  // Lead in to 0, hold, move to 1, hold, move back: 2 + 1 + 2 + 1 + 2 = 8 seconds. Time 7 is
  // halfway back, and 8.5 wraps past the lead-in to 2.5, within the hold of scene 0.
  EXPECT_THAT(scenes_of(timeline), ElementsAre(0, 0, 1, 1, 0));
  EXPECT_EQ(animation_camera_at(*timeline, 0)->camera, looking_at(-500));
  EXPECT_THAT(animation_camera_at(*timeline, 7)->camera.eye, IsAt(looking_at(32).eye));
  EXPECT_EQ(animation_camera_at(*timeline, 8.5)->camera, looking_at(0));
  EXPECT_THAT(scenes_of(animation_timeline(scenes_at({0}), looking_at(0), playback)), ElementsAre(0));
}

TEST(Animation, FollowsTheSettingsOfTheScenes) {
  Scenes scenes = scenes_at({0, 10, 20, 30});
  scenes.animation = {.transitions = false, .delay = 0};
  scenes.list[1].include_in_animation = false;
  scenes.list[3].properties.camera = false;
  const auto timeline = animation_timeline(scenes, {}, {.min_hold = 0.25, .start_scene = 1});
  // Scene 1 is left out, so the start moves on to 2 and the order wraps round to 0. Scene 3 brings
  // no camera and keeps that of scene 2. Three holds of 0.25 make 0.75.
  EXPECT_THAT(scenes_of(timeline), ElementsAre(2, 3, 0));
  EXPECT_EQ(timeline->duration(), 0.75);
  EXPECT_EQ(timeline->segments[1].camera, looking_at(20));
  EXPECT_FALSE(animation_timeline({}, {}, {}));
}

TEST(Animation, BlendSwingsAroundTheTarget) {
  const Camera south{.eye = {0, -100, 0}};
  // The eye goes round the target, not through it, and its distance is the geometric mean:
  // sqrt(100 * 400) = 200.
  EXPECT_THAT(blend_cameras(south, {.eye = {0, 400, 0}}, 0.5).eye, IsAt(Vec3{200, 0, 0}));

  Camera parallel = south;
  parallel.projection = Projection::Parallel;
  const Camera leaving = blend_cameras(parallel, south, 1e-9);
  EXPECT_EQ(leaving.projection, Projection::Perspective);
  // Just after leaving a parallel view, the height seen at the target must still match
  // `ortho_height`, or the picture would jump.
  EXPECT_NEAR(2 * length(leaving.eye) * std::tan(to_radians(leaving.fov_deg / 2)), parallel.ortho_height, 1e-3);
}

}  // namespace
}  // namespace qm
