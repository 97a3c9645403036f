/*
 * Turns buttons, wheel and touchpad into changes of the session's camera, and decides when a view
 * has rested long enough to enter the camera history. navigate handles buttons before the wheel,
 * and each step reads the view again so that it builds on the change before it. The current drag
 * and the time of the last wheel movement live in Navigation, which is kept as document state;
 * camera_drag and record_settled_view read them from there.
 */
#include "ui/viewport/navigation.h"

#include <cmath>

#include "engine/picking.h"
#include "engine/tool_input.h"
#include "engine/view/transition.h"
#include "render/camera/navigation.h"
#include "ui/app/gui_app.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {
namespace {

using kit::Button;

constexpr double kPointsPerDraggedZoomStep = 30;
constexpr double kPointsPerSwipedZoomStep = 50;
constexpr double kZoomStepsPerLine = 0.8;
constexpr double kFovDegreesPerPoint = 0.25;
constexpr double kWheelRestMs = 400;
/// Inches. The camera never turns about a point that is nearer than this.
constexpr double kNearestPivot = 0.001;

struct Drag {
  CameraDrag kind;
  Button button;
  Vec2 position;
};

struct Navigation {
  std::optional<Drag> drag;
  // Minus infinity means no wheel has turned yet, so record_settled_view has nothing to wait for.
  double last_wheel_ms = -kInfinity;
};

/// What the wheel and the touchpad did in one frame.
struct WheelSums {
  Vec2 orbit;
  Vec2 pan;
  double zoom_steps = 0;
  bool operator==(const WheelSums&) const = default;
};

// Wheel lines zoom. Swipes zoom with Ctrl or by preference; otherwise they pan or orbit, and Shift
// swaps these two, so a preference for Pan orbits while Shift is held.
WheelSums wheel_sums(const kit::Input& input, TwoFingerDrag two_fingers) {
  WheelSums sums;
  for (const auto& [delta, unit, modifiers] : input.all<desktop::WheelEvent>()) {
    if (!is_finite(delta)) continue;
    if (unit == desktop::WheelUnit::Lines) {
      // Both axes count, so a wheel that reports sideways movement zooms too. Three lines make 2.4
      // steps.
      sums.zoom_steps += (delta.x + delta.y) * kZoomStepsPerLine;
    } else if (modifiers.ctrl || two_fingers == TwoFingerDrag::Zoom) {
      sums.zoom_steps += delta.y / kPointsPerSwipedZoomStep;
    } else {
      ((two_fingers == TwoFingerDrag::Pan) != modifiers.shift ? sums.pan : sums.orbit) += delta;
    }
  }
  return sums;
}

std::optional<Vec3> model_point_at(const GuiApp& app, Vec2 position) {
  const auto hit = pick_entity(app.session, pointer_event_at(app, position));
  return hit ? std::optional(hit->point) : std::nullopt;
}

/// Slides the target along the line of sight to the depth of what lies under the pointer. The picture stays.
void aim_at_depth_under(GuiApp& app, Vec2 position) {
  const auto point = model_point_at(app, position);
  if (!point) return;
  Camera camera = usable_camera(app.session.model.camera);
  const Vec3 forward = camera_basis(camera).forward;
  // Depth is measured along the line of sight, not straight to the point: a hit 12 ahead and 5 to
  // the side puts the target 12 ahead.
  const double depth = dot(*point - camera.eye, forward);
  camera.target = camera.eye + forward * depth;
  if (depth > kNearestPivot && camera_is_valid(camera)) set_view_camera(app.session, camera);
}

void centre_on(GuiApp& app, Vec2 position) {
  const auto point = model_point_at(app, position);
  if (!point) return;
  Camera camera = usable_camera(app.session.model.camera);
  // The eye moves by the target's offset, which keeps direction and distance. This must come
  // before the target is overwritten.
  camera.eye += *point - camera.target;
  camera.target = *point;
  if (camera_is_valid(camera)) set_view_camera(app.session, camera);
}

/// A drag over the whole height of the view is half a turn.
Camera orbited(const ViewParams& view, Vec2 points) {
  // In a view 600 high, 300 points turn the camera by 90°.
  const Vec2 angles = points * (kPi / view.height);
  return orbit_camera(view.camera, angles.x, angles.y);
}

Camera dragged(const ViewParams& view, CameraDrag kind, Vec2 step, kit::Modifiers modifiers) {
  if (kind == CameraDrag::Orbit) return orbited(view, step);
  if (kind == CameraDrag::Pan) return pan_camera_pixels(view, step);
  // Shift is read at every move here, so pressing it in the middle of a zoom drag switches to the
  // field of view.
  if (modifiers.shift) return adjust_camera_fov(view.camera, step.y * kFovDegreesPerPoint);
  return zoom_camera_at(view, Vec2(view.width, view.height) / 2, -step.y / kPointsPerDraggedZoomStep);
}

Drag start_drag(GuiApp& app, const ViewPointer& pointer, CameraDrag kind, Button button) {
  // The target is moved to the depth under the pointer before any turning. Shift is read only
  // here, so releasing it later does not turn a pan back into an orbit. The pointer must have a
  // position.
  if (kind == CameraDrag::Orbit) {
    aim_at_depth_under(app, *pointer.position);
    if (pointer.input.modifiers.shift) kind = CameraDrag::Pan;
  }
  return {kind, button, *pointer.position};
}

void follow_buttons(GuiApp& app, const ViewPointer& pointer, std::optional<Drag>& drag) {
  if (pointer.pressed(Button::Middle)) drag = start_drag(app, pointer, CameraDrag::Orbit, Button::Middle);
  if (pointer.clicks(Button::Middle) == 2) centre_on(app, *pointer.position);
  if (const auto tool = navigation_tool(app.session); tool && pointer.pressed(Button::Primary)) {
    drag = start_drag(app, pointer, *tool, Button::Primary);
  }
  if (!drag) return;
  if (pointer.position && *pointer.position != drag->position) {
    // Each step covers only the movement since the last one, applied to the camera as it is now.
    set_view_camera(app.session, dragged(viewport_view(app), drag->kind, *pointer.position - drag->position,
                                         pointer.input.modifiers));
    drag->position = *pointer.position;
  }
  // Comes after the move, so movement in the frame of the release still counts.
  if (!pointer.held(drag->button)) drag.reset();
}

void follow_wheel(GuiApp& app, Vec2 position, const WheelSums& sums) {
  if (sums.zoom_steps != 0) {
    aim_at_depth_under(app, position);
    // The view is read after aim_at_depth_under, so the zoom works with the new target.
    set_view_camera(app.session, zoom_camera_at(viewport_view(app), position, sums.zoom_steps));
  }
  if (sums.orbit != Vec2{}) set_view_camera(app.session, orbited(viewport_view(app), sums.orbit));
  if (sums.pan != Vec2{}) set_view_camera(app.session, pan_camera_pixels(viewport_view(app), sums.pan));
}

}  // namespace

void navigate(GuiApp& app, const ViewPointer& pointer) {
  Navigation& navigation = app.document_state<Navigation>();
  follow_buttons(app, pointer, navigation.drag);
  const WheelSums sums = wheel_sums(pointer.input, app.ui_state.prefs.two_finger_drag);
  // Leaves the time of the last wheel movement alone, so idle frames do not prolong the wait.
  if (!pointer.over_view || sums == WheelSums{}) return;
  follow_wheel(app, *pointer.position, sums);
  navigation.last_wheel_ms = app.frame_ms;
}

std::optional<CameraDrag> camera_drag(const GuiApp& app) {
  const auto& drag = app.document_state<Navigation>().drag;
  return drag ? std::optional(drag->kind) : std::nullopt;
}

std::optional<CameraDrag> navigation_tool(const Session& session) {
  const std::string_view tool = active_tool_id(session);
  if (tool == "orbit") return CameraDrag::Orbit;
  if (tool == "pan") return CameraDrag::Pan;
  if (tool == "zoom") return CameraDrag::Zoom;
  return std::nullopt;
}

// Returns the seconds left to wait, or none during a drag or a transition and once the view is
// recorded. With the wheel last turned at 1000 ms, a call at 1150 ms returns 0.25.
std::optional<double> record_settled_view(GuiApp& app) {
  const Navigation& navigation = app.document_state<Navigation>();
  if (navigation.drag || app.session.scene_transition) return std::nullopt;
  if (const double wait_ms = navigation.last_wheel_ms + kWheelRestMs - app.frame_ms; wait_ms >= 0)
    return wait_ms / 1000;
  camera_history_push(app.session.camera_history, app.session.model.camera);
  return std::nullopt;
}

}  // namespace qm::ui
