#pragma once

#include <optional>
#include <variant>

#include "engine/tool.h"
#include "model/view/camera.h"

// What the tools that move the camera have in common. They make no undo steps.
namespace qm {

/// A press and a release that are further apart than this, in pixels, are a drag and not a click.
inline constexpr double kCameraClickPixels = 4;

/// Takes the result of a camera motion. One that gave no camera leaves the view as it is, without complaint.
void move_view(Session& session, const std::optional<Camera>& camera);

/// A tool that moves the camera a little with each step of a drag. It is idle or dragging; the tools made on it
/// keep no phases of their own.
class CameraDragTool : public Tool {
 public:
  EngineResult<> pointer(Session& session, const PointerEvent& event) final;
  void cancel(Session& session) final;

 private:
  /// `camera` after the pointer has gone `step` pixels to the right and down.
  virtual std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent& event) const = 0;

  struct Idle {};
  /// While the button is held.
  struct Dragging {
    Vec2 last;  ///< Where the pointer was at the latest step.
  };

  using Phase = std::variant<Idle, Dragging>;

  Phase phase_;
};

}  // namespace qm
