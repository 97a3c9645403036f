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
  if (event.kind == PointerKind::Down) last_ = position;
  if (event.kind == PointerKind::Up) last_.reset();
  if (event.kind != PointerKind::Drag) return {};

  const std::optional<Vec2> before = std::exchange(last_, position);
  if (!before) return {};
  const Vec2 step = position - *before;
  if (std::abs(step.x) <= kLongestStepPixels && std::abs(step.y) <= kLongestStepPixels) {
    move_view(session, dragged(session.model.camera, step, event));
  }
  return {};
}

void CameraDragTool::cancel(Session&) { last_.reset(); }

}  // namespace qm
