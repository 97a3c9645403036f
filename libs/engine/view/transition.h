#pragma once

#include <cstddef>
#include <optional>

#include "engine/error.h"
#include "model/view/camera.h"
#include "render/camera/animation.h"

// How a session's view changes: at once, in a glide to a scene, or by playing all scenes. None of it is an undo step.
namespace qm {

struct Session;

/// A camera move that is under way. Whoever owns a clock drives it with `advance_animation`.
struct SceneTransition {
  AnimationTimeline timeline;
  std::optional<std::size_t> last_applied{};  ///< The scene whose properties the model has.
  double elapsed = 0;                         ///< Seconds.
  bool apply_scenes = false;                  ///< Each scene that is reached is applied: the animation is playing.
};

/// Gives the model this camera, and stops any transition.
void set_view_camera(Session& session, const Camera& camera);

enum class SceneChange { Jump, Glide };

/// Applies and selects a scene, and returns the camera that the model then has. With `Glide`, if the animation settings
/// allow it, a transition leads there from the view before.
EngineResult<Camera> begin_scene_activation(Session& session, std::size_t index, SceneChange change);

/// Plays the scenes of the animation in a loop, from the selected one.
EngineResult<> start_animation(Session& session);

bool animation_is_playing(const Session& session);

/// Moves the transition on by the time of one frame, at most a quarter of a second, and tells whether it goes on.
bool advance_animation(Session& session, double seconds);

}  // namespace qm
