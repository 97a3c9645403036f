/*
 * Moves a camera so that points or a box fill the picture with a margin, keeping the viewing
 * direction. `fit_camera_to_box` starts from a sphere around the box, refines that through
 * `fit_camera_to_points`, and then widens the view until all corners show. Perspective views are
 * solved directly from the sides of the view pyramid, while other projections are projected,
 * measured and corrected in a loop. Input that cannot be framed gives back the camera it started
 * from, made usable where needed.
 */
#include "render/camera/fitting.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <optional>

#include "render/camera/navigation.h"

namespace qm {
namespace {

constexpr double kFitMargin = 1.08;

/// Where an eye may stand so that all points just fit along one axis of the picture.
struct AxisFit {
  double offset;  ///< Along that axis.
  double depth;   ///< Along the view.
};

// A point at position a and depth f is in view while |a - offset| <= slope * (f - depth). The
// tightest bound on each side gives `high` = offset - slope * depth and `low` = offset + slope *
// depth, solved below for both. Points at -10 and 10, depth 0, with slope 0.5 give offset 0 and
// depth -20. `points` must not be empty and `slope` not zero.
AxisFit fit_axis(std::span<const Vec3> points, const Vec3& axis, const Vec3& forward, double slope) {
  double high = -kInfinity;
  double low = kInfinity;
  for (const Vec3& point : points) {
    high = std::max(high, dot(point, axis) - slope * dot(point, forward));
    low = std::min(low, dot(point, axis) + slope * dot(point, forward));
  }
  return {(high + low) / 2, (low - high) / (2 * slope)};
}

/// The place along `axis` from which the points look centred, for an eye that stands farther back than they need.
double center_axis_offset(std::span<const Vec3> points, const Vec3& axis, const Vec3& forward, const AxisFit& eye) {
  // The sum of the two outermost slopes: zero when centred, and falling as the offset grows, which
  // is what the bisection relies on.
  const auto imbalance = [&](double offset) {
    double low = kInfinity;
    double high = -kInfinity;
    for (const Vec3& point : points) {
      // The floor keeps points level with the eye or behind it from dividing by zero or flipping
      // sides.
      const double seen_at = (dot(point, axis) - offset) / std::max(dot(point, forward) - eye.depth, 1e-9);
      low = std::min(low, seen_at);
      high = std::max(high, seen_at);
    }
    return low + high;
  };
  double spread = 1;
  for (const Vec3& point : points) spread = std::max(spread, std::abs(dot(point, axis) - eye.offset));
  double low = eye.offset - 4 * spread;
  double high = eye.offset + 4 * spread;
  // Without a change of sign there is nothing to bisect. The negated test also catches NaN.
  if (!(imbalance(low) >= 0 && imbalance(high) <= 0)) return eye.offset;
  for (int step = 0; step < 80; ++step) {
    const double middle = (low + high) / 2;
    (imbalance(middle) > 0 ? low : high) = middle;
  }
  return (low + high) / 2;
}

Camera fit_in_perspective(const Projector& view, const Aabb& box, std::span<const Vec3> points) {
  const auto& [old_eye, right, up, forward] = view.frame;
  AxisFit across = fit_axis(points, right, forward, view.half_width / kFitMargin);
  AxisFit upward = fit_axis(points, up, forward, view.half_height / kFitMargin);
  // Depth grows along the view, so the smaller one is farther back: of -20 and -12, -20 satisfies
  // both axes.
  const double depth = std::min(across.depth, upward.depth);
  // The axis that set the depth already touches both its sides. The other was solved for a nearer
  // eye and must be centred again from the common depth.
  if (across.depth <= upward.depth) {
    upward.offset = center_axis_offset(points, up, forward, {upward.offset, depth});
  } else {
    across.offset = center_axis_offset(points, right, forward, {across.offset, depth});
  }

  Camera fitted = view.camera;
  fitted.eye = right * across.offset + up * upward.offset + forward * depth;
  if (!is_finite(fitted.eye)) return view.camera;
  const Vec3 centre = box.empty() ? Vec3{} : box.center();
  // The target lies straight ahead at the depth of the box's centre, so the view does not turn;
  // the minimum keeps it in front of the eye.
  fitted.target = fitted.eye + forward * std::max(dot(centre - fitted.eye, forward), 0.01);
  return fitted;
}

/// The pixels that the points span; none when one of them does not project.
std::optional<Aabb2> screen_bounds(const Projector& view, std::span<const Vec3> points) {
  Aabb2 bounds;
  for (const Vec3& point : points) {
    const auto seen = world_to_screen(view, point);
    if (!seen) return std::nullopt;
    bounds.add(seen->pixel);
  }
  return bounds;
}

/// Widens the view by a factor: a parallel one grows, and otherwise the eye backs away from `anchor`.
void widen(Camera& camera, const Vec3& anchor, double factor) {
  if (camera.projection == Projection::Parallel) {
    camera.ortho_height *= factor;
  } else {
    // Factors above 1 extrapolate past the eye: 1.15 puts it 15 % farther from the anchor.
    camera.eye = lerp(anchor, camera.eye, factor);
  }
}

/// The least factor on the eye's distance that keeps it in front of every point.
double least_distance_factor(const Camera& camera, const Vec3& forward, std::span<const Vec3> points) {
  double nearest = -kInfinity;
  for (const Vec3& point : points) nearest = std::max(nearest, dot(camera.target - point, forward));
  // If the nearest point lies 10 before the target, the eye has to stay 1.1 * 10 + 1 = 12 away;
  // from 20 that is a factor of 0.6.
  return (1.1 * nearest + 1) / distance(camera.eye, camera.target);
}

/// Parallel and two-point views close in on their fit in damped steps.
Camera fit_by_steps(ViewParams params, std::span<const Vec3> points) {
  // A reference into the local copy, so that each step's `Projector` sees the camera as the last
  // step left it.
  Camera& camera = params.camera;
  for (int step = 0; step < 16; ++step) {
    const Projector view(params);
    const auto bounds = screen_bounds(view, points);
    if (!bounds || !is_finite(bounds->size()) || bounds->size() == Vec2{}) break;

    const double fill = std::max({bounds->size().x / view.width, bounds->size().y / view.height, 1e-6}) * kFitMargin;
    // The exponent damps the correction: points twice too large give 1.62, not 2. The outer clamp
    // limits a step to a threefold change.
    double factor = std::clamp(std::pow(std::clamp(fill, 0.05, 20.0), 0.7), 1.0 / 3, 3.0);
    const Vec2 off_centre = bounds->center() - Vec2{view.width, view.height} / 2;
    // Pixel y grows downwards, hence the minus before `up`. Eye and target slide together, which
    // keeps the direction.
    const Vec3 slide =
        (view.frame.right * off_centre.x - view.frame.up * off_centre.y) * pixel_world_size(view, camera.target);
    camera.eye += slide;
    camera.target += slide;
    // Closing in must not carry the eye past the nearest point, which would then no longer project
    // and would end the loop.
    if (view.perspective) factor = std::max(factor, least_distance_factor(camera, view.frame.forward, points));
    widen(camera, camera.target, factor);
    if (std::abs(factor - 1) < 0.01 && std::abs(off_centre.x) < 1 && std::abs(off_centre.y) < 1) break;
  }
  return camera;
}

/// A first guess that frames the sphere around `box`.
Camera fit_to_sphere(const Projector& view, const Aabb& box) {
  const double radius = std::max(aabb_diagonal(box) / 2, 0.5);
  Camera camera = view.camera;
  double reach = 0;
  if (view.perspective) {
    // Sine rather than tangent, because the view's sides touch the sphere before its widest
    // section. A radius of 10 and a half angle of 30 degrees give 1.08 * 10 / 0.5 = 21.6. The
    // narrower of the two half angles decides.
    reach = kFitMargin * radius / std::sin(std::min(half_fov(camera), std::atan(view.half_width)));
  } else {
    reach = std::max(distance(camera.eye, camera.target), 3 * radius);
    // In a picture twice as tall as wide the height doubles, so that the sphere still fits across.
    camera.ortho_height = std::max(view.height / view.width, 1.0) * 2 * radius * kFitMargin;
  }
  camera.target = box.center();
  camera.eye = camera.target - camera_basis(view.camera).forward * reach;
  return camera;
}

bool shows_all(const Projector& view, std::span<const Vec3> points) {
  const Aabb2 picture{{0, 0}, {view.width, view.height}};
  const auto bounds = screen_bounds(view, points);
  return bounds && picture.contains(bounds->min) && picture.contains(bounds->max);
}

}  // namespace

std::vector<Vec3> framing_points(const ViewParams& view, std::span<const Vec3> points) {
  if (points.empty()) return {};
  ViewParams usable = view;
  usable.camera = usable_camera(view.camera);
  const Projector projector(usable);
  const auto& [eye, right, up, forward] = projector.frame;
  // A perspective fit weighs each point's place across the picture against its depth; a parallel one takes it as it is.
  const auto sides = [&](const Vec3& axis, double half) {
    // The same slopes as in `fit_in_perspective`, so the points picked are those that set `high`
    // and `low` in `fit_axis`. Four points are returned, and one that is extreme on several sides
    // appears more than once.
    const double slope = projector.perspective ? half / kFitMargin : 0;
    const auto far_side = std::ranges::max_element(
        points, {}, [&](const Vec3& point) { return dot(point, axis) - slope * dot(point, forward); });
    const auto near_side = std::ranges::min_element(
        points, {}, [&](const Vec3& point) { return dot(point, axis) + slope * dot(point, forward); });
    return std::array{*far_side, *near_side};
  };
  std::vector<Vec3> nearest;
  for (const auto& side : {sides(right, projector.half_width), sides(up, projector.half_height)}) {
    nearest.insert(nearest.end(), side.begin(), side.end());
  }
  return nearest;
}

Camera fit_camera_to_points(const ViewParams& view, std::span<const Vec3> points) {
  if (points.empty()) return view.camera;
  ViewParams usable = view;
  usable.camera = usable_camera(view.camera);
  return usable.camera.projection == Projection::Perspective ? fit_in_perspective(usable, view.extent, points)
                                                             : fit_by_steps(usable, points);
}

Camera fit_camera_to_box(const ViewParams& view, const Aabb& box) {
  const Camera base = usable_camera(view.camera);
  if (box.empty() || !is_finite(box.min) || !is_finite(box.max)) return base;
  std::array<Vec3, 8> corners;
  for (unsigned i = 0; i < corners.size(); ++i) corners[i] = box.corner(i);

  ViewParams fitted{box, fit_to_sphere(view, box), view.width, view.height};
  if (!camera_is_valid(fitted.camera)) return base;
  fitted.camera = fit_camera_to_points(fitted, corners);
  // Corners that do not project count as not shown, so the view backs off for them too. Forty
  // steps widen it about 268 times at most.
  for (int step = 0; step < 40 && !shows_all(fitted, corners); ++step) widen(fitted.camera, box.center(), 1.15);
  return accepted_camera(fitted.camera, base);
}

Camera camera_zoom_to_bounds(const Camera& camera, const Aabb& box) {
  constexpr double kMargin = 1.1;
  constexpr double kEmptyRadius = 100;

  const double radius = box.empty() ? kEmptyRadius : std::max(1.0, aabb_diagonal(box) / 2);
  // An eye on its target has no direction, so a fixed diagonal looking down is used.
  const Vec3 view = vec3_normalize_checked(camera.target - camera.eye).value_or(Vec3{1, 1, -1} / std::sqrt(3.0));
  const double half_fov = to_radians(std::clamp(camera.fov_deg, kMinFovDeg, kMaxFovDeg)) / 2;

  Camera framed = camera;
  framed.target = box.empty() ? Vec3{} : box.center();
  // A radius of 10 at 60 degrees gives 10 / 0.5 * 1.1 = 22.
  framed.eye = framed.target - view * (radius / std::sin(half_fov) * kMargin);
  framed.ortho_height = 2 * kMargin * radius;
  return camera_is_valid(framed) ? framed : Camera{};
}

}  // namespace qm
