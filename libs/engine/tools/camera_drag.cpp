/*
 * Turns pointer drags into small camera moves: each drag event becomes a step in pixels, dragged
 * works out a camera from it, and move_view applies that camera if there is one.
 */
#include "engine/tools/camera_drag.h"

#include <cmath>
#include <utility>

#include "engine/session.h"
#include "engine/view/transition.h"

namespace qm {

void move_view(Session& session, const std::optional<Camera>& camera) {
  if (camera) set_view_camera(session, *camera);
}

EngineResult<> CameraDragTool::pointer(Session& session, const PointerEvent& event) {
  constexpr double kLongestStepPixels = 1e5;
  const Vec2 position{event.x, event.y};
  if (event.kind == PointerKind::Down) phase_ = Dragging{position};
  if (event.kind == PointerKind::Up) phase_ = Idle{};
  if (event.kind != PointerKind::Drag) return {};

  // A drag that began elsewhere is taken up here, and moves from its next step on.
  auto* dragging = std::get_if<Dragging>(&phase_);
  if (!dragging) {
    phase_ = Dragging{position};
    return {};
  }
  // last moves on even when the step is dropped below, so one wild jump does not carry over into
  // the next step.
  const Vec2 step = position - std::exchange(dragging->last, position);
  if (std::abs(step.x) <= kLongestStepPixels && std::abs(step.y) <= kLongestStepPixels) {
    move_view(session, dragged(session.model.camera, step, event));
  }
  return {};
}

void CameraDragTool::cancel(Session&) { phase_ = Idle{}; }

}  // namespace qm
