/*
 * Turns pointer drags and wheel-like steps into camera moves that always give a camera: a result
 * that is out of range or invalid is replaced by the one the move started from. Steps that are not
 * finite count as zero. Each move starts from the camera of a `Projector` or from `usable_camera`,
 * and `accepted_camera` decides at the end.
 */
#include "render/camera/navigation.h"

#include <algorithm>
#include <cmath>

#include "render/camera/motion.h"

namespace qm {
namespace {

constexpr double kFarthestCamera = 1e10;
constexpr double kMaxOrbitPitch = to_radians(89.9);
constexpr double kMinOrthoHeight = 0.001;
constexpr double kMinEyeDistance = 0.01;

double finite_step(double step) { return std::isfinite(step) ? step : 0; }

/// The level direction in which a camera faces; when it looks straight up or down, that of its picture's top or foot.
Vec2 heading_of(const CameraFrame& frame) {
  if (const auto level = vec2_normalize_checked(frame.forward.xy())) return *level;
  // Looking down, the top of the picture points the way the camera would face if raised; looking
  // up, the foot does. Orbiting out of a top view therefore keeps the picture's orientation.
  return vec2_normalize_checked(frame.forward.z < 0 ? frame.up.xy() : -frame.up.xy()).value_or(Vec2{0, 1});
}

/// The point under the pointer at the depth of the target.
Vec3 zoom_focus(const Projector& view, Vec2 pointer) {
  const Ray ray = view_ray(view, pointer);
  const double approach = dot(ray.direction, view.frame.forward);
  if (std::abs(approach) <= 1e-9) return view.camera.target;
  // Divides depth by the ray's share of forward: a target 100 deep and a share of 0.8 give 125
  // along the ray.
  return ray.at(dot(view.camera.target - ray.origin, view.frame.forward) / approach);
}

}  // namespace

Camera accepted_camera(const Camera& moved, const Camera& fallback) {
  const Aabb reach = Aabb{{}, {}}.grown(kFarthestCamera);
  const bool near_enough =
      reach.contains(moved.eye) && reach.contains(moved.target) && moved.ortho_height <= kFarthestCamera;
  return near_enough && camera_is_valid(moved) ? moved : fallback;
}

Camera pan_camera_pixels(const ViewParams& params, Vec2 pixels) {
  const Projector view(params);
  const double size = pixel_world_size(view, view.camera.target);
  // The camera goes against the drag, so points at the target's depth keep pace with the pointer.
  const Vec3 offset =
      view.frame.right * (-finite_step(pixels.x) * size) + view.frame.up * (finite_step(pixels.y) * size);
  return accepted_camera(slid_camera(view.camera, offset), view.camera);
}

Camera orbit_camera(const Camera& camera, double yaw_step, double pitch_step) {
  const Camera base = usable_camera(camera);
  const CameraFrame frame = camera_basis(base);
  const Vec2 heading = heading_of(frame);
  const double yaw = std::atan2(heading.y, heading.x) - std::fmod(finite_step(yaw_step), kTau);
  // Stopping at 89.9° keeps the view from lining up with z, which becomes the up vector below. A
  // positive step lowers the view and so raises the eye.
  const double pitch =
      std::clamp(std::asin(std::clamp(frame.forward.z, -1.0, 1.0)) - std::fmod(finite_step(pitch_step), kTau),
                 -kMaxOrbitPitch, kMaxOrbitPitch);
  const Vec3 forward{std::cos(pitch) * std::cos(yaw), std::cos(pitch) * std::sin(yaw), std::sin(pitch)};

  Camera moved = base;
  moved.eye = base.target - forward * distance(base.eye, base.target);
  moved.up = kUnitZ;
  return accepted_camera(moved, base);
}

Camera zoom_camera_at(const ViewParams& params, Vec2 pointer, double steps) {
  const Projector view(params);
  const Camera& base = view.camera;
  // One step scales by 0.8, so a distance of 100 becomes 80; negative steps zoom out.
  const double wanted = std::pow(0.8, std::clamp(finite_step(steps), -100.0, 100.0));
  const Vec3 focus = zoom_focus(view, pointer);

  Camera moved = base;
  if (view.perspective) {
    const double reach = distance(base.eye, base.target);
    const double scale = std::clamp(wanted, kMinEyeDistance / reach, kFarthestCamera / reach);
    // Shrinking eye and target towards the focus by one scale keeps the direction, and the focus
    // stays under the pointer.
    moved.eye = lerp(focus, base.eye, scale);
    moved.target = lerp(focus, base.target, scale);
  } else {
    const double scale = std::clamp(wanted, kMinOrthoHeight / base.ortho_height, kFarthestCamera / base.ortho_height);
    // With a focus 10 from the target and scale 0.8, the slide is 2. The focus is then 8 away in a
    // view 0.8 times as high, thus at the same place in the picture.
    moved = slid_camera(base, (focus - base.target) * (1 - scale));
    moved.ortho_height *= scale;
  }
  return accepted_camera(moved, base);
}

Camera camera_with_fov(const Camera& camera, double fov_deg) {
  const Camera base = usable_camera(camera);
  if (!std::isfinite(fov_deg)) return base;
  Camera moved = base;
  moved.fov_deg = std::clamp(fov_deg, kMinFovDeg, kMaxFovDeg);
  return accepted_camera(moved, base);
}

Camera adjust_camera_fov(const Camera& camera, double delta_deg) {
  // The step counts from the usable camera's angle, and `camera_with_fov` clamps the sum.
  return camera_with_fov(camera, usable_camera(camera).fov_deg + finite_step(delta_deg));
}

}  // namespace qm
