// The tools for seeing the model on foot: Position Camera, Look Around and Walk.

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "engine/lengths.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "engine/tool_input.h"
#include "engine/tools/camera_drag.h"
#include "engine/tools/feedback.h"
#include "model/core/tolerances.h"
#include "render/camera/motion.h"

namespace qm {
namespace {

// A drag of 100 pixels turns the view by 30 degrees.
constexpr double kTurnDegreesPerPixel = 0.3;
constexpr double kTurnDegreesPerKey = 5;
constexpr double kRunningSpeedUp = 3;

CommandFailure eye_height_refusal() { return failed("that eye height is out of range"); }

/// Lifts or lowers the eye to the typed height, and gives that height.
EngineResult<double> take_eye_height(Session& session, std::string_view text) {
  // A height that yields no camera is refused before the view moves, so the caller can store the
  // returned height knowing that the eye is there.
  const double height = QM_TRY(parse_length(text, session.model.units.length));
  const std::optional<Camera> camera = camera_at_height(session.model.camera, height);
  if (!camera) return eye_height_refusal();
  move_view(session, camera);
  return height;
}

ToolView eye_height_view(const Session& session, double height, ToolCursor cursor, std::string status) {
  return {.vcb_label = "Eye Height",
          .vcb_value = format_model_length(session, height),
          .status = std::move(status),
          .cursor = cursor};
}

// The press is kept in the phase and nothing moves until the release, which tells a click from a
// drag. The view then changes and the look_around tool is requested.
class PositionCameraTool final : public Tool {
 public:
  std::string_view id() const override { return "position_camera"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    // Picked on every event, pressed or not, so that the view can show the inference while the
    // pointer merely hovers.
    inference_ = pick_inference(session, event);
    const Spot here{{event.x, event.y}, inference_->point};
    if (event.kind == PointerKind::Down) phase_ = Pressed{here};
    const auto* pressed = std::get_if<Pressed>(&phase_);
    // Moves end here, and so does a release whose press was cancelled or never seen.
    if (event.kind != PointerKind::Up || !pressed) return {};
    // Copied, because setting the phase to idle destroys the value that `pressed` points to.
    const Spot press = pressed->at;
    phase_ = Idle{};
    return stand(session, press, here);
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    const double height = QM_TRY(parse_length(text, session.model.units.length));
    // Written as a negation so that a NaN is refused too. Negative heights within the limit pass.
    // The height is just stored here and takes effect at the next click.
    if (!(std::abs(height) < kMaxEyeHeight)) return eye_height_refusal();
    eye_height_ = height;
    return {};
  }

  void cancel(Session&) override { phase_ = Idle{}; }

  ToolView view(const Session& session) const override {
    ToolView view = eye_height_view(session, eye_height_, ToolCursor::Pencil,
                                    "Click to stand at a point, or press and drag to look at another point.");
    if (inference_) show_inference(view, *inference_);
    if (const auto* pressed = std::get_if<Pressed>(&phase_))
      view.preview.points.push_back({pressed->at.point, kOutlineColor});
    return view;
  }

 private:
  struct Spot {
    Vec2 pixel;
    Vec3 point;
  };

  struct Idle {};
  /// The button is held.
  struct Pressed {
    Spot at;
  };

  using Phase = std::variant<Idle, Pressed>;

  EngineResult<> stand(Session& session, const Spot& press, const Spot& release) const {
    // The pixels tell a drag from an unsteady click. The points must differ as well, since two
    // pixels can give the same point, which leaves no direction to look in.
    const bool dragged =
        distance(press.pixel, release.pixel) > kCameraClickPixels && distance(press.point, release.point) > kTolerance;
    const std::optional<Vec3> look_at = dragged ? std::optional(release.point) : std::nullopt;
    const std::optional<Camera> camera = stand_camera_at(session.model.camera, press.point, look_at, eye_height_);
    // Without a camera for this place the view stays and no other tool is requested.
    if (!camera) return {};
    move_view(session, camera);
    QM_TRY(run_request(session, "look_around"));
    return {};
  }

  std::optional<InferenceResult> inference_;
  Phase phase_;
  double eye_height_ = kDefaultEyeHeight;  ///< Above the point that is clicked.
};

// Supplies just the camera for one step of a drag; the height readout comes from the camera
// itself.
class LookAroundTool final : public CameraDragTool {
 public:
  std::string_view id() const override { return "look_around"; }

  EngineResult<> value(Session& session, std::string_view text) override {
    QM_TRY(take_eye_height(session, text));
    return {};
  }

  ToolView view(const Session& session) const override {
    return eye_height_view(session, session.model.camera.eye.z, ToolCursor::Orbit,
                           "Drag to look around. Type an eye height.");
  }

 private:
  std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent&) const override {
    // Both signs are reversed: 10 pixels to the right give -3 degrees, and 10 pixels up, where y
    // shrinks, give 3 degrees.
    return look_around_camera(camera, -kTurnDegreesPerPixel * step.x, -kTurnDegreesPerPixel * step.y);
  }
};

// Walks by dragging or with the arrow keys, both paced by the stored eye height rather than the
// camera's present one. Rising with Shift therefore does not change the pace.
class WalkTool final : public CameraDragTool {
 public:
  explicit WalkTool(double eye_height) : eye_height_(eye_height) {}

  std::string_view id() const override { return "walk"; }

  EngineResult<KeyOutcome> key(Session& session, const KeyEvent& event) override {
    // Acts when an arrow key goes down; its release and all other keys are left for others to
    // handle.
    if (event.released || !arrow_key_axis(event)) return KeyOutcome::Ignored;
    const std::string name = normalize_key_name(event);
    // Gives 1 for the first key, -1 for the second and 0 for neither, so one call below serves all
    // four arrows.
    const auto sense = [&](std::string_view plus, std::string_view minus) { return (name == plus) - (name == minus); };
    // A third of the eye height, so 66 gives a stride of 22. The absolute value serves an eye
    // below zero, and the minimum of 1 keeps an eye near zero moving.
    const double stride = std::max(std::abs(eye_height_) / 3, 1.0);
    move_view(session, walk_camera(session.model.camera, sense("up", "down") * stride,
                                   sense("left", "right") * kTurnDegreesPerKey, 0));
    return KeyOutcome::Handled;
  }

  EngineResult<> value(Session& session, std::string_view text) override {
    // A refused height leaves the old pace in place.
    eye_height_ = QM_TRY(take_eye_height(session, text));
    return {};
  }

  ToolView view(const Session& session) const override {
    return eye_height_view(
        session, session.model.camera.eye.z, ToolCursor::Pan,
        "Drag up/down to walk, left/right to turn; Shift moves up/down, Ctrl runs; arrow keys step.");
  }

 private:
  std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent& event) const override {
    // An eye height of 60 gives 2 inches per pixel, or 6 with Ctrl. Below a height of 15 the
    // minimum of 0.5 takes over.
    const double inches_per_pixel = std::max(std::abs(eye_height_) / 30, 0.5) * (event.ctrl ? kRunningSpeedUp : 1);
    // Pixels count downwards, so dragging up gives a positive way.
    const double way = -step.y * inches_per_pixel;
    // With Shift the same way goes into height, and sideways movement of the pointer is ignored.
    if (event.shift) return walk_camera(camera, 0, 0, way);
    return walk_camera(camera, way, -kTurnDegreesPerPixel * step.x, 0);
  }

  double eye_height_;  ///< As it was at the start or was typed since. The taller the walker, the longer the stride.
};

}  // namespace

NewTool new_position_camera_tool(Session&) { return std::make_unique<PositionCameraTool>(); }
NewTool new_look_around_tool(Session&) { return std::make_unique<LookAroundTool>(); }
// The pace starts from the height of the eye at the moment the tool is made.
NewTool new_walk_tool(Session& session) { return std::make_unique<WalkTool>(session.model.camera.eye.z); }

}  // namespace qm
