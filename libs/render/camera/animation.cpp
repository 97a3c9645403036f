/*
 * Turns a list of scenes into a timeline of holds and transitions, and finds the camera for a
 * given time on it. `animation_timeline` fixes the cameras of every segment up front;
 * `animation_camera_at` then walks the segments and eases between the two cameras of a transition
 * with `blend_cameras`, which swings the eye about the target. Nothing is remembered between
 * calls, so times may be asked for in any order.
 */
#include "render/camera/animation.h"

#include <algorithm>
#include <cmath>

#include "geom/easing.h"
#include "render/camera/view.h"

namespace qm {
namespace {

constexpr double kLongestSegment = 600;
/// The perspective that stands in for a parallel view while it turns into a perspective one.
constexpr double kNearlyParallelFovDeg = 4;

// The fallback is for NaN and infinity alone; finite values are clamped, so -3 becomes 0 and 1000
// becomes 600.
double usable_seconds(double seconds, double fallback) {
  return std::isfinite(seconds) ? std::clamp(seconds, 0.0, kLongestSegment) : fallback;
}

double positive_or_zero(double seconds) { return std::isfinite(seconds) && seconds > 0 ? seconds : 0; }

std::vector<std::size_t> playing_order(const Scenes& scenes, std::size_t start) {
  std::vector<std::size_t> order;
  for (std::size_t i = 0; i < scenes.list.size(); ++i) {
    if (scenes.list[i].include_in_animation) order.push_back(i);
  }
  // The indices were pushed in ascending order, as the binary search needs. With scenes 0, 2 and 5
  // and a start of 3 the order becomes 5, 0, 2; a start past the last leaves it unchanged.
  std::ranges::rotate(order, std::ranges::lower_bound(order, start));
  return order;
}

Camera as_perspective(Camera camera) {
  if (camera.projection != Projection::Parallel) return camera;
  camera.projection = Projection::Perspective;
  if (const auto back = vec3_normalize_checked(camera.eye - camera.target)) {
    camera.fov_deg = kNearlyParallelFovDeg;
    // Keeps the height seen at the target: at 4 degrees, an `ortho_height` of 100 puts the eye
    // about 1432 away. `fov_deg` has to be set first, since `half_fov` reads it from the camera.
    camera.eye = camera.target + *back * (camera.ortho_height / (2 * std::tan(half_fov(camera))));
  }
  return camera;
}

/// Blends sizes by their ratio, so that zooming looks even.
double blend_sizes(double a, double b, double s) {
  // Halfway from 1 to 100 is 10, not 50.5. Zero and negative sizes have no logarithm and are mixed
  // linearly.
  return a > 0 && b > 0 ? std::exp(mix(std::log(a), std::log(b), s)) : mix(a, b, s);
}

std::optional<Camera> swing(const Camera& a, const Camera& b, double s) {
  const auto back = turn_towards(a.eye - a.target, b.eye - b.target, a.up, s);
  if (!back) return std::nullopt;
  const Vec3 target = lerp(a.target, b.target, s);
  const Vec3 up = turn_towards(a.up, b.up, -*back, s).value_or(kUnitZ);
  // Direction and distance are blended apart: a straight line between eyes on opposite sides would
  // run through the target.
  return Camera{.eye = target + *back * blend_sizes(distance(a.eye, a.target), distance(b.eye, b.target), s),
                .target = target,
                .up = length(cross(*back, up)) < 1e-6 ? a.up : up,
                .projection = a.projection == b.projection ? a.projection : Projection::Perspective,
                .fov_deg = mix(a.fov_deg, b.fov_deg, s),
                .ortho_height = blend_sizes(a.ortho_height, b.ortho_height, s)};
}

}  // namespace

double AnimationTimeline::duration() const {
  double total = 0;
  for (const AnimationSegment& segment : segments) total += segment.duration;
  return total;
}

std::optional<AnimationTimeline> animation_timeline(const Scenes& scenes, const Camera& current,
                                                    const AnimationRequest& request) {
  const std::vector<std::size_t> order = playing_order(scenes, request.start_scene);
  if (order.empty()) return std::nullopt;
  const double transition = scenes.animation.transitions ? usable_seconds(scenes.animation.transition_time, 2) : 0;
  const double hold = std::max(positive_or_zero(request.min_hold), usable_seconds(scenes.animation.delay, 1));
  // A scene that stores no camera keeps the one before it, so the cameras must be worked out in
  // playing order.
  const auto key_camera = [&](std::size_t index, const Camera& previous) {
    const Scene& scene = scenes.list[index];
    return scene.properties.camera ? usable_camera(scene.camera) : previous;
  };

  const Camera first = key_camera(order.front(), current);
  AnimationTimeline timeline{.looping = request.looping,
                             .starts_with_transition = transition > 0 && request.from_current_view && current != first};
  Camera previous = current;
  for (const std::size_t scene : order) {
    const Camera key = key_camera(scene, previous);
    // Indices in `order` are unique, so this comparison holds for the first scene alone.
    const bool moves = scene == order.front() ? timeline.starts_with_transition : transition > 0;
    if (moves) timeline.segments.push_back({scene, transition, previous, key});
    timeline.segments.push_back({scene, hold, key});
    previous = key;
  }
  // Closes the loop by moving back to the first scene's camera. Three scenes with holds of 1 and
  // transitions of 2, without a lead-in, last 3 + 4 + 2 = 9 seconds.
  if (request.looping && transition > 0 && order.size() > 1) {
    timeline.segments.push_back({order.front(), transition, previous, first});
  }
  return timeline;
}

std::optional<CameraAtTime> animation_camera_at(const AnimationTimeline& timeline, double time) {
  if (timeline.segments.empty()) return std::nullopt;
  const double total = timeline.duration();
  const double intro = timeline.starts_with_transition ? timeline.segments.front().duration : 0;
  time = positive_or_zero(time);
  // Wraps within the part after the lead-in: with an intro of 2 and a total of 11, time 12.5
  // becomes 2 + fmod(10.5, 9) = 3.5. The length check keeps `fmod` from a zero divisor.
  if (time >= total && timeline.looping && total - intro > 1e-9) time = intro + std::fmod(time - intro, total - intro);

  double start = 0;
  for (const AnimationSegment& segment : timeline.segments) {
    // The strict comparison passes over segments of zero length, so the division below never has a
    // zero divisor.
    if (time < start + segment.duration) {
      const double eased = smoothstep((time - start) / segment.duration);
      return CameraAtTime{segment.next ? blend_cameras(segment.camera, *segment.next, eased) : segment.camera,
                          segment.scene};
    }
    start += segment.duration;
  }
  const AnimationSegment& last = timeline.segments.back();
  return CameraAtTime{last.next.value_or(last.camera), last.scene, !timeline.looping};
}

Camera blend_cameras(const Camera& from, const Camera& to, double s) {
  // Written as a negation so that NaN also gives `from`.
  if (!(s > 0)) return from;
  if (s >= 1) return to;
  const auto blend =
      from.projection == to.projection ? swing(from, to, s) : swing(as_perspective(from), as_perspective(to), s);
  if (blend && camera_is_valid(*blend)) return *blend;
  // When no valid blend exists, as with an eye on its target, the view jumps at the halfway point.
  return s < 0.5 ? from : to;
}

std::optional<Vec3> turn_towards(const Vec3& a, const Vec3& b, const Vec3& fallback_axis, double s) {
  const auto from = vec3_normalize_checked(a);
  const auto to = vec3_normalize_checked(b);
  if (!from || !to) return std::nullopt;
  // `atan2` stays accurate near 0 and 180 degrees, where an arc cosine loses digits.
  const double angle = std::atan2(length(cross(*from, *to)), dot(*from, *to));
  if (angle < 1e-12) return from;
  // Nearly opposite vectors have a cross product too small to give an axis, so the fallback axis
  // is used, squared up against `from`, or an arbitrary perpendicular if the two are parallel.
  const std::optional<Vec3> axis =
      kPi - angle < 1e-9
          ? vec3_normalize_checked(perpendicular_part(fallback_axis, *from)).value_or(any_perpendicular(*from))
          : vec3_normalize_checked(cross(*from, *to));
  if (!axis) return std::nullopt;
  return vec3_normalize_checked(rotate_vector(*from, *axis, s * angle));
}

}  // namespace qm
