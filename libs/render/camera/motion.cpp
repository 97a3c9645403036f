/*
 * Moves a camera by exact amounts, holding no state between calls. Orbits and looks turn the
 * vector between eye and target: an orbit puts the result back on the target and moves the eye, a
 * look puts it back on the eye and moves the target. Pans, walks and height changes slide both
 * points together, which keeps direction and distance. Results pass through `valid_camera` last,
 * except those of `slid_camera`, whose callers here make that check themselves.
 */
#include "render/camera/motion.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

constexpr double kNearestTarget = 0.001;  // Inches, as are the next three.
constexpr double kSmallestView = 0.001;
constexpr double kLargestView = 1e9;
constexpr double kLongestWalk = 1e8;

// The sines of the steepest views.
constexpr double kSteepestOrbit = 0.999;
// About 84.3° above or below level, against about 87.4° for an orbit.
constexpr double kSteepestLook = 0.995;

// Written so that NaN fails too.
bool is_zoom_factor(double factor) { return factor > 1e-6 && factor < 1e6; }

Vec3 view_of(const Camera& camera) { return camera.target - camera.eye; }

// A view straight up or down has no level part, so it counts as heading along +y.
Vec3 level_heading(const Camera& camera) {
  return at_height(vec2_normalize_checked(view_of(camera).xy()).value_or(Vec2{0, 1}), 0);
}

/// 0 for a level vector and 1 for an upright one.
double steepness(const Vec3& vector) { return std::abs(vector.z) / length(vector); }

Vec3 turned(const Vec3& vector, const Vec3& axis, double degrees) {
  return rotate_vector(vector, axis, to_radians(degrees));
}

// Stops at the limits where the perspective branch of `zoom_camera` gives none for a view that
// gets too long.
double zoomed_height(const Camera& camera, double factor) {
  return std::clamp(camera.ortho_height / factor, kSmallestView, kLargestView);
}

/// Looks at `target` from `reach` away, without turning.
std::optional<Camera> aimed_at(Camera camera, const Vec3& target, double reach) {
  const auto forward = vec3_normalize_checked(view_of(camera));
  if (!forward) return std::nullopt;
  camera.target = target;
  camera.eye = target - *forward * reach;
  return valid_camera(camera);
}

}  // namespace

std::optional<Camera> valid_camera(const Camera& camera) {
  return camera_is_valid(camera) ? std::optional(camera) : std::nullopt;
}

Camera slid_camera(Camera camera, const Vec3& offset) {
  camera.eye += offset;
  camera.target += offset;
  return camera;
}

std::optional<Camera> orbit_camera_degrees(const Camera& camera, double around, double down) {
  const Vec3 offset = turned(-view_of(camera), kUnitZ, -around);
  // A positive turn about z × offset carries the offset away from +z, so a positive `down` lowers
  // an eye above the target. With the eye straight above or below, that product vanishes and the
  // camera's own up supplies the axis.
  auto axis = vec3_normalize_checked(cross(kUnitZ, offset));
  if (!axis) axis = vec3_normalize_checked(cross(camera.up, offset));
  if (!axis || !std::isfinite(down)) return std::nullopt;

  // A drag comes in small steps, none of which would get a top view clear of the pole by itself.
  const Vec3 tilted = turned(offset, *axis, down);
  // True for an eye above the target going down or one below it going up. From straight above, 1°
  // gives a steepness of 0.9998: still over the limit, but less than 1, so the step counts.
  const bool leaves_pole = down * offset.z > 0 && steepness(tilted) < steepness(offset);
  Camera moved = camera;
  // Only the tilt is dropped; the turn about z is already in `offset`.
  moved.eye = camera.target + (steepness(tilted) < kSteepestOrbit || leaves_pole ? tilted : offset);
  moved.up = kUnitZ;
  return valid_camera(moved);
}

std::optional<Camera> pan_camera(const Camera& camera, double right, double up) {
  const auto forward = vec3_normalize_checked(view_of(camera));
  // Forward × up points right in the picture, and right × forward gives the picture's true up even
  // where `camera.up` is not square to the view.
  const auto across = forward ? vec3_normalize_checked(cross(*forward, camera.up)) : std::nullopt;
  if (!across) return std::nullopt;
  return valid_camera(slid_camera(camera, *across * right + cross(*across, *forward) * up));
}

std::optional<Camera> zoom_camera(const Camera& camera, double factor) {
  if (!is_zoom_factor(factor)) return std::nullopt;
  Camera moved = camera;
  if (camera.projection == Projection::Parallel) {
    moved.ortho_height = zoomed_height(camera, factor);
  } else {
    // Factor 2 halves the distance to the target, so what is there looks twice as large.
    const Vec3 view = view_of(camera) / factor;
    if (length(view) > kLargestView) return std::nullopt;
    moved.eye = camera.target - view;
  }
  return valid_camera(moved);
}

std::optional<Camera> zoom_window_camera(const Camera& camera, const Vec3& a, const Vec3& b, double factor) {
  const auto forward = vec3_normalize_checked(view_of(camera));
  if (!forward || !is_zoom_factor(factor)) return std::nullopt;
  const Vec3 centre = midpoint(a, b);
  if (camera.projection == Projection::Parallel) {
    return zoom_camera(slid_camera(camera, centre - camera.target), factor);
  }
  // Size in perspective depends on depth along the view, so the sideways part of the distance is
  // left out. A centre 100 inches deep with factor 4 ends up 25 inches from the eye.
  return aimed_at(camera, centre, std::max(dot(centre - camera.eye, *forward), kNearestTarget) / factor);
}

std::optional<Camera> frame_corners_camera(const Camera& camera, const Vec3& a, const Vec3& b) {
  constexpr double kSmallestWindow = 1e-6;
  const double size = distance(a, b);
  if (!(size >= kSmallestWindow)) return std::nullopt;
  if (camera.projection == Projection::Parallel) {
    Camera sized = camera;
    sized.ortho_height = size;
    return aimed_at(sized, midpoint(a, b), length(view_of(camera)));
  }
  // Half the size over the tangent of half the field of view: 100 inches at 90° needs 50 inches of
  // distance.
  return aimed_at(camera, midpoint(a, b), size / 2 / std::tan(to_radians(camera.fov_deg) / 2));
}

std::optional<Camera> look_around_camera(const Camera& camera, double yaw, double pitch) {
  const Vec3 view = turned(view_of(camera), kUnitZ, yaw);
  const auto axis = vec3_normalize_checked(cross(view, kUnitZ));
  if (!axis || !std::isfinite(pitch)) return std::nullopt;

  const Vec3 tilted = turned(view, *axis, pitch);
  Camera moved = camera;
  // A tilt that ends too steep is dropped whole, not cut to the limit, while the yaw stays.
  moved.target = camera.eye + (steepness(tilted) < kSteepestLook ? tilted : view);
  moved.up = kUnitZ;
  return valid_camera(moved);
}

std::optional<Camera> walk_camera(const Camera& camera, double forward, double turn, double up) {
  if (!(std::abs(forward) <= kLongestWalk && std::abs(up) <= kLongestWalk)) return std::nullopt;
  // Without a turn, `look_around_camera` is skipped, as it gives none for a vertical view; such a
  // camera can still walk and keeps its up.
  const auto facing = turn == 0 ? std::optional(camera) : look_around_camera(camera, turn, 0);
  if (!facing) return std::nullopt;
  return valid_camera(slid_camera(*facing, level_heading(*facing) * forward + kUnitZ * up));
}

std::optional<Camera> stand_camera_at(const Camera& camera, const Vec3& point, std::optional<Vec3> look_at,
                                      double eye_height) {
  if (!(std::abs(eye_height) < kMaxEyeHeight)) return std::nullopt;
  Camera moved = camera;
  moved.eye = point + kUnitZ * eye_height;
  // A point almost at the eye gives no usable direction, so it is treated as if no `look_at` had
  // been given.
  const bool aimed = look_at && distance(*look_at, moved.eye) > kNearestTarget;
  const auto forward = aimed ? vec3_normalize_checked(*look_at - moved.eye) : level_heading(camera);
  if (!forward) return std::nullopt;

  // The target keeps its old distance from the eye, within 1 to 1e6 inches, since later orbits and
  // zooms work from it.
  moved.target = moved.eye + *forward * std::clamp(length(view_of(camera)), 1.0, 1e6);
  moved.up = kUnitZ;
  if (camera.projection == Projection::Parallel) moved.projection = Projection::Perspective;
  return valid_camera(moved);
}

std::optional<Camera> camera_at_height(const Camera& camera, double height) {
  if (!(std::abs(height) <= kMaxEyeHeight)) return std::nullopt;
  return valid_camera(slid_camera(camera, kUnitZ * (height - camera.eye.z)));
}

}  // namespace qm
