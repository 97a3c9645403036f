/*
 * Changes the session's camera at once, in a glide, or by playing scenes. begin_scene_activation
 * and start_animation leave a SceneTransition in the session, and each advance_animation adds a
 * frame's time to it and shows the moment reached, until the timeline ends or a moment cannot be
 * shown. Both kinds take this path; apply_scenes is set only while playing.
 */
#include "engine/view/transition.h"

#include <memory>
#include <utility>

#include "engine/session.h"
#include "model/core/finite_clamp.h"
#include "model/view/sanitize.h"
#include "model/view/scenes.h"
#include "render/camera/view.h"

namespace qm {
namespace {

constexpr double kShortestHold = 0.25;  // Seconds.
constexpr double kLongestFrame = 0.25;

/// Shows the moment that the transition has reached, and tells whether more follows.
bool show_moment(Session& session, SceneTransition& transition) {
  const auto moment = animation_camera_at(transition.timeline, transition.elapsed);
  if (!moment) return false;
  // A scene is applied once when it is reached, not again on each frame within it.
  if (transition.apply_scenes && transition.last_applied != moment->scene) {
    if (!apply_scene(model_mut(session), moment->scene)) return false;
    transition.last_applied = moment->scene;
  }
  // Set after apply_scene, so the moment's camera is the one that stays.
  session.model.camera = moment->camera;
  return !moment->finished;
}

}  // namespace

void set_view_camera(Session& session, const Camera& camera) {
  session.scene_transition.reset();
  session.model.camera = camera;
}

EngineResult<Camera> begin_scene_activation(Session& session, std::size_t index, SceneChange change) {
  session.scene_transition.reset();
  // Taken before the scene is applied, since a glide starts from the view before. It is also the
  // answer for a scene without a camera.
  const Camera from = session.model.camera;
  const std::optional<Camera> saved = QM_TRY(apply_scene(model_mut(session), index));
  if (!saved) return from;

  const Camera to = usable_camera(*saved);
  // The model has the final camera at once, even with a glide; the next advance_animation puts it
  // back on the way.
  session.model.camera = to;
  const AnimationSettings settings = sanitize_animation(session.model.scenes.animation);
  if (change == SceneChange::Glide && settings.transitions && settings.transition_time > 0 && to != from) {
    const AnimationSegment glide{.scene = index, .duration = settings.transition_time, .camera = from, .next = to};
    session.scene_transition =
        std::make_shared<SceneTransition>(SceneTransition{.timeline = {.segments = {glide}}, .last_applied = index});
  }
  return to;
}

EngineResult<> start_animation(Session& session) {
  const Scenes& scenes = session.model.scenes;
  auto timeline = animation_timeline(scenes, session.model.camera,
                                     {.min_hold = kShortestHold,
                                      .from_current_view = true,
                                      .looping = true,
                                      .start_scene = scenes.selected.value_or(0)});
  if (!timeline) return failed("there are no scenes in the animation (View > Animation > Add Scene)");
  session.scene_transition =
      std::make_shared<SceneTransition>(SceneTransition{.timeline = *std::move(timeline), .apply_scenes = true});
  // A step of zero shows the first moment without waiting for the clock.
  advance_animation(session, 0);
  return {};
}

bool animation_is_playing(const Session& session) {
  return session.scene_transition && session.scene_transition->apply_scenes;
}

bool advance_animation(Session& session, double seconds) {
  if (!session.scene_transition) return false;
  // After a stall of 2 seconds the transition moves on by only 0.25, so it does not leap ahead.
  session.scene_transition->elapsed += finite_clamp(seconds, 0, kLongestFrame, 0);
  if (show_moment(session, *session.scene_transition)) return true;
  // The last moment has already been shown when the transition is dropped.
  session.scene_transition.reset();
  return false;
}

}  // namespace qm
