/*
 * Turns a camera and a view size into a `Projector`, then carries points, segments and rays
 * between the world and the screen through it. The constructor settles the camera, its frame, the
 * size of the view and lastly the depths; the functions after it only read the result. World
 * points become (right, up, depth) in the frame, then pixels in `camera_point_to_screen`.
 * `projection_matrix` expresses the same mapping for clip space, so the two must change together.
 */
#include "render/camera/view.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace qm {
namespace {

/// A two-point view that looks up or down more steeply than this is drawn in plain perspective.
constexpr double kMaxTwoPointPitch = to_radians(80);

// Starts from the target's depth, so that an empty or non-finite extent still gives a usable
// range.
DepthRange enclosing_depths(const Aabb& extent, const Camera& camera, const CameraFrame& frame) {
  double nearest = frame.to_view(camera.target).z;
  double farthest = nearest;
  if (!extent.empty() && is_finite(extent.min) && is_finite(extent.max)) {
    for (unsigned corner = 0; corner < 8; ++corner) {
      const double depth = frame.to_view(extent.corner(corner)).z;
      if (!std::isfinite(depth)) continue;
      nearest = std::min(nearest, depth);
      farthest = std::max(farthest, depth);
    }
  }
  const double reach = distance(camera.eye, camera.target);
  // A parallel view has no eye point to divide by, so its near depth may be negative. Depths 10 to
  // 110 with a reach of 50 give a margin of 6 and the range -6 to 116.
  if (camera.projection == Projection::Parallel) {
    const double margin = 0.05 * (farthest - nearest) + 1;
    return {std::min(nearest, 0.0) - margin, std::max(farthest, reach) + margin};
  }
  const double far = std::max(1.05 * std::max(farthest, reach) + 1, 2 * reach);
  // With the eye inside the extent `nearest` is not positive, and the floors take over: near must
  // stay above 0, and at 1e-5 of far or more to keep depth precision. Depths 100 to 200 with a
  // reach of 150 give far = max(211, 300) = 300 and near = min(95, 75) = 75.
  return {std::max({std::min(0.95 * nearest, 0.5 * reach), 1e-5 * far, 1e-6}), far};
}

}  // namespace

Camera usable_camera(const Camera& camera) { return camera_is_valid(camera) ? camera : Camera{}; }

CameraFrame camera_basis(const Camera& camera) {
  const Vec3 forward = vec3_normalize_checked(camera.target - camera.eye).value_or(kUnitY);
  // The cross product vanishes when the camera looks along `up`, hence the other axes in turn.
  // Looking straight down with z up, only the cross with y is left: right becomes +x and up
  // becomes +y.
  std::optional<Vec3> right = vec3_normalize_checked(cross(forward, camera.up));
  if (!right) right = vec3_normalize_checked(cross(forward, kUnitZ));
  if (!right) right = vec3_normalize_checked(cross(forward, kUnitY));
  const Vec3 across = right.value_or(kUnitX);
  return {camera.eye, across, vec3_normalize_checked(cross(across, forward)).value_or(kUnitZ), forward};
}

// The clamp stops short of a quarter turn (about 1.571), so that the tangent stays positive and
// finite.
double half_fov(const Camera& camera) { return std::clamp(to_radians(camera.fov_deg) / 2, 0.001, 1.5); }

Projector::Projector(const ViewParams& view)
    : camera(usable_camera(view.camera)),
      frame(camera_basis(camera)),
      width(std::max(view.width, 1u)),
      height(std::max(view.height, 1u)),
      perspective(camera.projection != Projection::Parallel),
      shift(0) {
  half_height = perspective ? std::tan(half_fov(camera)) : std::max(camera.ortho_height / 2, 1e-9);
  half_width = width / height * half_height;

  const double pitch = std::asin(std::clamp(frame.forward.z, -1.0, 1.0));
  const auto heading = vec2_normalize_checked(frame.forward.xy());
  // Looking straight up or down leaves no heading, and such a view also stays in plain
  // perspective.
  if (camera.projection == Projection::TwoPoint && heading && std::abs(pitch) <= kMaxTwoPointPitch) {
    frame = {frame.eye, {heading->y, -heading->x, 0}, kUnitZ, at_height(*heading, 0)};
    // Moves the picture by what levelling the frame took away, so the point looked at stays in the
    // middle. Looking 45 degrees down with a half height of 0.5 gives a shift of 2; a point on the
    // old axis lies at -1 / 0.5 = -2, and the sum is 0.
    shift = -std::tan(pitch) / half_height;
  }
  // Must come last: depths are measured along the final forward axis, which the two-point case
  // replaces.
  depths = enclosing_depths(view.extent, camera, frame);
}

std::optional<ScreenPoint> world_to_screen(const Projector& view, const Vec3& point) {
  if (!is_finite(point)) return std::nullopt;
  const Vec3 seen = view.frame.to_view(point);
  const auto pixel = camera_point_to_screen(view, seen);
  if (!pixel) return std::nullopt;
  return ScreenPoint{*pixel, seen.z};
}

Ray view_ray(const Projector& view, Vec2 pixel) {
  const Ray ray = view.depth_ray(pixel);
  // A parallel view can show geometry behind the eye, which a ray from the eye's plane would miss.
  const Vec3 origin = view.perspective ? ray.origin : ray.at(view.depths.near);
  const auto direction = view.perspective ? vec3_normalize_checked(ray.direction) : ray.direction;
  return direction && is_finite(origin) ? Ray{origin, *direction} : Ray{view.frame.eye, view.frame.forward};
}

double pixel_world_size(const Projector& view, const Vec3& point) {
  const double depth =
      is_finite(point) ? std::abs(view.frame.to_view(point).z) : distance(view.camera.eye, view.camera.target);
  // Raising the depth to the near depth keeps a point at the eye of a perspective view from giving
  // a size of 0.
  const double size = view.pixel_size_at(std::max(depth, view.depths.near));
  return std::isfinite(size) && size > 0 ? size : 1e-6;
}

std::optional<std::array<ScreenPoint, 2>> clip_and_project(const Projector& view, const Vec3& a, const Vec3& b,
                                                           double near) {
  Vec3 from = view.frame.to_view(a);
  Vec3 to = view.frame.to_view(b);
  if (!is_finite(from) || !is_finite(to) || (from.z < near && to.z < near)) return std::nullopt;
  // At most one end is moved, since both being nearer has already returned. The ends then lie on
  // opposite sides of `near` or one lies on it, so the division in `point_at_depth` is never by 0.
  if (from.z < near) from = point_at_depth(from, to, near);
  if (to.z < near) to = point_at_depth(to, from, near);
  const auto first = camera_point_to_screen(view, from);
  const auto second = camera_point_to_screen(view, to);
  if (!first || !second) return std::nullopt;
  return std::array{ScreenPoint{*first, from.z}, ScreenPoint{*second, to.z}};
}

std::optional<std::array<Vec2, 2>> project_segment(const Projector& view, const Vec3& a, const Vec3& b, double limit) {
  // Minus infinity clips nothing, as a parallel view shows points at negative depths too.
  const auto ends = clip_and_project(view, a, b, view.perspective ? view.depths.near : -kInfinity);
  const auto too_far = [limit](const ScreenPoint& end) {
    return std::abs(end.pixel.x) >= limit || std::abs(end.pixel.y) >= limit;
  };
  if (!ends || std::ranges::any_of(*ends, too_far)) return std::nullopt;
  return std::array{(*ends)[0].pixel, (*ends)[1].pixel};
}

Mat4 projection_matrix(const Projector& view) {
  const auto [near, far] = view.depths;
  Mat4 projection = mat4_scale({1 / view.half_width, 1 / view.half_height, -1 / (far - near)});
  if (!view.perspective) {
    // View z is minus the depth, so a depth d lands at (d - near) / (far - near). The shift needs
    // no entry here, being 0 in a parallel view.
    projection(2, 3) = -near / (far - near);
    return projection;
  }
  // Multiplied by z = -depth and divided by w = depth, this adds `shift` to y, as
  // `camera_point_to_screen` does.
  projection(1, 2) = -view.shift;
  projection(2, 2) = far / (near - far);
  // With near 1 and far 101 both entries are -1.01: depth 1 gives 1.01 - 1.01 = 0, and depth 101
  // gives (102.01 - 1.01) / 101 = 1.
  projection(2, 3) = near * far / (near - far);
  projection(3, 2) = -1;
  projection(3, 3) = 0;
  return projection;
}

}  // namespace qm
