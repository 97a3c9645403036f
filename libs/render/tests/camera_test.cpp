/*
 * Checks the camera code mostly by where points land in the picture after a pan, zoom, fit or
 * orbit. The `EveryProjection` tests run once for each of three projections and start from the
 * default camera on an 800 by 500 picture. The tests after them build their own views and cover
 * limits and degenerate input.
 */
#include <cmath>

#include <gmock/gmock.h>

#include "model/core/model.h"
#include "model/tests/fixtures/shapes.h"
#include "model/topology/primitives.h"
#include "render/camera/fitting.h"
#include "render/camera/lens.h"
#include "render/camera/navigation.h"
#include "render/camera/view.h"
#include "render/camera/zoom_extents.h"
#include "render/tests/matchers.h"

namespace qm {
namespace {

// Its centre is away from the origin, so a fit that merely aimed at the origin would fail.
constexpr Aabb kHouse{{-100, -50, 0}, {300, 150, 120}};

class EveryProjection : public testing::TestWithParam<Projection> {
 protected:
  ViewParams view{kHouse, {.projection = GetParam()}, 800, 500};

  Vec2 pixel_of(const Vec3& point) const { return world_to_screen(view, point).value().pixel; }

  /// Every corner of the box is in the picture, and they span nearly all of it one way or the other.
  void expect_framed(const Aabb& box) const {
    Aabb2 seen;
    for (unsigned i = 0; i < 8; ++i) seen.add(pixel_of(box.corner(i)));
    const Vec2 size{static_cast<double>(view.width), static_cast<double>(view.height)};
    EXPECT_LT(distance(seen.center(), size / 2), 5);
    // The larger of the two shares must be about 1 / 1.08 = 0.926, which leaves a small margin;
    // the other direction may be looser.
    EXPECT_NEAR(std::max(seen.size().x / size.x, seen.size().y / size.y), 1 / 1.08, 0.02);
  }
};
INSTANTIATE_TEST_SUITE_P(Camera, EveryProjection,
                         testing::Values(Projection::Perspective, Projection::Parallel, Projection::TwoPoint));

TEST_P(EveryProjection, RaysMatricesAndPixelsAgree) {
  EXPECT_THAT(pixel_of(view.camera.target), IsAt(Vec2{400, 250}));
  for (const Vec2 pixel : {Vec2{0, 0}, Vec2{123.5, 456.25}, Vec2{800, 500}}) {
    const Vec3 point = view_ray(view, pixel).at(700);
    EXPECT_THAT(pixel_of(point), IsAt(pixel));
    EXPECT_THAT(unproject_pixel(view, pixel, world_to_screen(view, point)->depth), IsAt(point));
  }
  const Projector projector(view);
  const auto [near, far] = projector.depths;
  // The camera looks along -z, and depth runs from 0 at the near plane to 1 at the far one.
  EXPECT_NEAR(mat4_transform_point(projection_matrix(view), {0, 0, -near}).z, 0, 1e-12);
  EXPECT_NEAR(mat4_transform_point(projection_matrix(view), {0, 0, -far}).z, 1, 1e-12);

  // Measured away from the target, since in perspective the size of a pixel depends on the depth.
  const Vec3 one_pixel = projector.frame.right * pixel_world_size(view, kHouse.max);
  EXPECT_THAT(pixel_of(kHouse.max + one_pixel) - pixel_of(kHouse.max), IsAt(Vec2{1, 0}));
}

TEST_P(EveryProjection, PanMovesTheSceneWithThePointer) {
  view.camera = pan_camera_pixels(view, {30, -20});
  EXPECT_THAT(pixel_of({}), IsAt(Vec2{430, 230}));
  // A NaN part counts as no movement, while the other part still applies.
  view.camera = pan_camera_pixels(view, {5, NAN});
  EXPECT_THAT(pixel_of({}), IsAt(Vec2{435, 230}));
}

TEST_P(EveryProjection, ZoomKeepsThePointUnderThePointer) {
  const Vec2 pointer{100, 400};
  const Vec3 focus = unproject_pixel(view, pointer, world_to_screen(view, view.camera.target)->depth);
  const double size_before = pixel_world_size(view, focus);
  view.camera = zoom_camera_at(view, pointer, 2);
  EXPECT_THAT(pixel_of(focus), IsAt(pointer));
  // Two steps of 0.8 each: 0.8 * 0.8 = 0.64.
  EXPECT_NEAR(pixel_world_size(view, focus) / size_before, 0.64, 1e-9);

  // The huge steps come twice each way, so the limits must also hold when calls add up.
  for (const double steps : {1e9, 1e9, -1e9, -1e9, kInfinity}) {
    view.camera = zoom_camera_at(view, pointer, steps);
    EXPECT_TRUE(camera_is_valid(view.camera));
    EXPECT_LE(std::max(length(view.camera.eye), view.camera.ortho_height), 2e10);
  }
}

TEST_P(EveryProjection, FitFramesABoxWithoutTurning) {
  const Vec3 forward = camera_basis(view.camera).forward;
  for (const auto& [width, height] : {std::pair{800u, 500u}, {300u, 900u}}) {
    view.width = width;
    view.height = height;
    view.camera = fit_camera_to_box(view, kHouse);
    expect_framed(kHouse);
    EXPECT_THAT(camera_basis(view.camera).forward, IsAt(forward));
  }
  // An empty box leaves the camera as it was.
  EXPECT_EQ(fit_camera_to_box(view, {}), view.camera);
}

TEST_P(EveryProjection, ZoomExtentsFramesTheModel) {
  Model model;
  EXPECT_EQ(zoom_extents_camera(view, model), view.camera);
  add_box(model.root, kHouse.min, kHouse.max);
  view.camera = zoom_extents_camera(view, model);
  expect_framed(kHouse);
}

TEST_P(EveryProjection, ZoomExtentsKeepsInViewAPointThatTheEvenShareOfALargeModelMisses) {
  // A long strip of ground of 40,000 faces seen from above its front edge, a post hanging below that edge, and one
  // below its back edge that is the lowest point of all: the first post's foot comes last, where the even share of
  // the points does not reach.
  Model model;
  add_face_grid(model.root, 50, 800);
  const auto line = [&](Vec3 from, Vec3 to) {
    add_edge_between(model.root, insert_vertex(model.root, from), insert_vertex(model.root, to)).value();
  };
  // The order of these two calls matters: the front post has to be added last. It also ends one
  // unit higher than the back one, so a search for the lowest point does not find it either.
  line({250, 8000, 0}, {250, 8000, -301});
  line({250, 0, 0}, {250, 0, -300});
  view.camera.eye = {250, -6000, 6000};
  view.camera.target = {250, 2000, 0};
  view.camera = zoom_extents_camera(view, model);
  for (const Vec3& point : {Vec3{250, 0, -300}, Vec3{0, 0, 0}, Vec3{500, 8000, 0}, Vec3{250, 8000, -301}}) {
    const Vec2 pixel = pixel_of(point);
    EXPECT_TRUE(pixel.x >= 0 && pixel.x <= view.width && pixel.y >= 0 && pixel.y <= view.height)
        << pixel.x << ", " << pixel.y;
  }
}

TEST(View, TwoPointKeepsVerticalsUprightUntilItLooksTooSteeply) {
  const auto looking_up = [](double degrees) {
    const Vec3 target = Vec3{0, std::cos(to_radians(degrees)), std::sin(to_radians(degrees))} * 100;
    return Projector({{}, {.eye = {}, .target = target, .projection = Projection::TwoPoint}, 100, 100});
  };
  // Two points of one vertical line must share their x exactly. The shift that achieves this is
  // still there at 79 degrees and gone at 81.
  EXPECT_EQ(world_to_screen(looking_up(30), {20, 100, 0})->pixel.x,
            world_to_screen(looking_up(30), {20, 100, 80})->pixel.x);
  EXPECT_LT(looking_up(79).shift, 0);
  EXPECT_EQ(looking_up(81).shift, 0);
}

TEST(View, AnUnusableCameraIsTheDefaultOne) {
  // Eye and target coincide, so there is no direction to look in. The default eye is sqrt(400^2 +
  // 600^2 + 350^2) = sqrt(642500) from its target, and with empty bounds the depths are half and
  // twice that.
  const ViewParams view{{}, {.eye = {}, .target = {}, .projection = Projection::Parallel}, 0, 0};
  const Projector projector(view);
  EXPECT_EQ(projector.frame.eye, (Vec3{-400, -600, 350}));
  EXPECT_DOUBLE_EQ(projector.depths.near, std::sqrt(642'500.0) / 2);
  EXPECT_DOUBLE_EQ(projector.depths.far, std::sqrt(642'500.0) * 2);
  EXPECT_EQ(view_ray(view, {NAN, 0}).direction, projector.frame.forward);

  // Up runs along the line of sight here and cannot orient the picture, so y takes its place.
  const CameraFrame down = camera_basis({.eye = {0, 0, 10}, .target = {}, .up = kUnitZ});
  EXPECT_THAT(down.right, IsAt(kUnitX));
  EXPECT_THAT(down.up, IsAt(kUnitY));
}

TEST(View, OnlyAParallelViewSeesBehindTheEye) {
  ViewParams view{{{-1, -50, -1}, {1, 100, 1}}, {.eye = {}, .target = {0, 100, 0}}, 100, 100};
  EXPECT_FALSE(world_to_screen(view, {0, -10, 0}));
  EXPECT_FALSE(project_segment(view, {1, -10, 0}, {1, -20, 0}));
  // Cut at the near plane, not mirrored to the other side.
  EXPECT_GT(project_segment(view, {1, -10, 0}, {1, 100, 0}).value()[0].x, 100);

  view.camera.projection = Projection::Parallel;
  EXPECT_TRUE(world_to_screen(view, {0, -10, 0}));
  // The box reaches 50 behind the eye, so the near depth has to be negative.
  EXPECT_LT(Projector(view).depths.near, -50);
}

TEST(Navigation, OrbitCirclesTheTargetAndStopsShortOfThePole) {
  const Camera level{.eye = {0, -100, 0}};
  EXPECT_THAT(orbit_camera(level, kPi / 2, 0).eye, IsAt(Vec3{-100, 0, 0}));
  // The NaN turn counts as 0, and a full turn plus 30 degrees as 30: y is -100 * cos(30) and z is
  // 100 * sin(30).
  EXPECT_THAT(orbit_camera(level, NAN, kTau + kPi / 6).eye, IsAt(Vec3{0, -50 * std::sqrt(3.0), 50}));
  // 3 radians are about 172 degrees, and the orbit stops at 89.9.
  EXPECT_NEAR(orbit_camera(level, 0, 3).eye.z, 100 * std::sin(to_radians(89.9)), 1e-9);

  // From straight above, the top of the picture stays the top.
  const Camera plan{.eye = {0, 0, 100}, .up = kUnitX};
  EXPECT_THAT(orbit_camera(plan, 0, -kPi / 2).eye, IsAt(Vec3{-100, 0, 0}));
}

TEST(Navigation, FieldOfViewStaysWithinItsLimits) {
  // The default is 35 degrees and the limits are 1 and 120; NaN leaves the camera unchanged.
  EXPECT_EQ(adjust_camera_fov({}, 10).fov_deg, 45);
  EXPECT_EQ(adjust_camera_fov({}, 500).fov_deg, 120);
  EXPECT_EQ(camera_with_fov({}, -3).fov_deg, 1);
  EXPECT_EQ(camera_with_fov({}, NAN), Camera{});
}

TEST(Lens, GivesDepthOfFieldOnlyWithAUsableStop) {
  const ThinLens lens = thin_lens_params({}, {.f_stop = 8}).value();
  // For a frame 24 mm high at 35 degrees, 12 / tan(17.5) = 38.06 mm. The radius is 38.06 / 8 / 2 =
  // 2.379 mm, or 0.0937 inches.
  EXPECT_NEAR(lens.focal_length, 38.0591, 1e-4);
  EXPECT_NEAR(lens.aperture_radius, 0.0937, 1e-4);
  EXPECT_DOUBLE_EQ(lens.focus_distance, std::sqrt(642'500.0));
  // A focus distance given by the lens replaces the distance to the target.
  EXPECT_EQ(thin_lens_params({}, {8, 120})->focus_distance, 120);

  // A lens without a stop, with one out of range or with NaN gives no depth of field.
  for (const Lens& sharp : {Lens{}, Lens{0.4f}, Lens{300}, Lens{NAN}}) EXPECT_FALSE(thin_lens_params({}, sharp));
  EXPECT_FALSE(thin_lens_params({.projection = Projection::Parallel}, {.f_stop = 8}));
}

}  // namespace
}  // namespace qm
