#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "geom/vec.h"
#include "model/view/camera.h"
#include "model/view/scene.h"

// Playing scenes one after another. Times are seconds.

namespace qm {

struct AnimationRequest {
  double min_hold = 0;             ///< The shortest time that a scene is held.
  bool from_current_view = false;  ///< Start with a transition from the current view.
  bool looping = false;
  std::size_t start_scene = 0;  ///< Begin at this scene, or the next that is in the animation, and wrap around.
};

/// A hold of `camera`, or a transition from it to `next`.
struct AnimationSegment {
  std::size_t scene = 0;  ///< The scene that is shown or moved to.
  double duration = 0;
  Camera camera{};
  std::optional<Camera> next{};
};

struct AnimationTimeline {
  bool looping = false;
  bool starts_with_transition = false;  ///< The first segment leads in from the current view, and is not repeated.
  std::vector<AnimationSegment> segments{};

  double duration() const;
};

/// None when no scene is in the animation.
std::optional<AnimationTimeline> animation_timeline(const Scenes& scenes, const Camera& current,
                                                    const AnimationRequest& request);

struct CameraAtTime {
  Camera camera;
  std::size_t scene = 0;
  bool finished = false;  ///< A timeline that does not loop has been played to its end.
};

/// None for an empty timeline.
std::optional<CameraAtTime> animation_camera_at(const AnimationTimeline& timeline, double time);

/// The camera a fraction `s` of the way from one to the other, swinging about the target.
Camera blend_cameras(const Camera& from, const Camera& to, double s);

/// The unit vector a fraction `s` of the angle from `a` to `b`; opposite vectors turn about `fallback_axis`.
std::optional<Vec3> turn_towards(const Vec3& a, const Vec3& b, const Vec3& fallback_axis, double s);

}  // namespace qm
