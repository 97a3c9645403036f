// The Orbit, Pan, Zoom and Field of View tools.

#include <algorithm>
#include <cmath>

#include "base/number_text.h"
#include "base/text.h"
#include "engine/lengths.h"
#include "engine/session.h"
#include "engine/tools/camera_drag.h"
#include "render/camera/lens.h"
#include "render/camera/motion.h"

namespace qm {
namespace {

// Changes the camera by dragging, and the field of view also by typing. Each tool derives from
// CameraDragTool and supplies dragged(), which takes a camera and the pointer's step in pixels and
// returns the new camera, or none. The tools keep no state of their own. Zooming with Shift and
// the field of view tool share widened(), and typed and dragged angles both pass through
// with_fov().
constexpr double kOrbitDegreesPerPixel = 0.4;
constexpr double kFovDegreesPerPixel = 0.25;
constexpr double kZoomPerPixel = 1.01;

// Works on its own copy of the camera, so the caller's stays as it is if valid_camera() gives
// none.
std::optional<Camera> with_fov(Camera camera, double degrees) {
  camera.fov_deg = degrees;
  return valid_camera(camera);
}

/// Dragging down widens the view.
std::optional<Camera> widened(const Camera& camera, Vec2 step) {
  // The clamp makes a long drag stop at the limit, where value() refuses a typed angle beyond it.
  // A step of 40 pixels down adds 40 * 0.25 = 10 degrees.
  return with_fov(camera, std::clamp(camera.fov_deg + kFovDegreesPerPixel * step.y, kMinFovDeg, kMaxFovDeg));
}

/// Degrees from "50", "50 deg", "50°" or a focal length such as "35mm".
std::optional<double> parse_field_of_view(std::string_view typed) {
  constexpr std::size_t kMaxBytes = 32;
  const std::string lowered = ascii_lower(trim(typed));
  // A view into lowered, which must outlive it; dropping a unit only shortens the view.
  std::string_view text = lowered;
  if (text.size() > kMaxBytes) return std::nullopt;
  const auto drop = [&](std::string_view unit) {
    const bool there = text.ends_with(unit);
    if (there) text.remove_suffix(unit.size());
    return there;
  };

  // Tried before the degree units, because the number then means a length and must be converted.
  // Zero and negative lengths are refused before that.
  if (drop("mm")) {
    const auto focal_length = parse_number(text);
    return focal_length && *focal_length > 0 ? std::optional(fov_of_focal_length(*focal_length)) : std::nullopt;
  }
  // Each unit is dropped as often as it ends the text, "deg" first, so "50°deg" loses both. "50
  // deg" leaves "50 " for parse_number().
  for (const std::string_view unit : {"deg", "°"}) {
    while (drop(unit)) continue;
  }
  const auto degrees = parse_number(text);
  // No range is checked here; that is left to the caller.
  return degrees ? std::optional(*degrees) : std::nullopt;
}

class OrbitTool final : public CameraDragTool {
 public:
  std::string_view id() const override { return "orbit"; }
  ToolView view(const Session&) const override { return {.status = "Drag to orbit.", .cursor = ToolCursor::Orbit}; }

 private:
  std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent&) const override {
    // A drag of 100 pixels turns the view by 40 degrees.
    return orbit_camera_degrees(camera, step.x * kOrbitDegreesPerPixel, step.y * kOrbitDegreesPerPixel);
  }
};

class PanTool final : public CameraDragTool {
 public:
  std::string_view id() const override { return "pan"; }
  ToolView view(const Session&) const override { return {.status = "Drag to pan.", .cursor = ToolCursor::Pan}; }

 private:
  /// What lies at the target follows the pointer.
  std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent& event) const override {
    // The size of a pixel at the target's depth turns the step into a distance in the model. The
    // camera moves against the pointer, and y has the opposite sign because it grows downwards on
    // the screen. With a pixel of 0.02, a step of (10, 5) pans by (-0.2, 0.1).
    const double pixel = pixel_size_at(effective_pick_scale(event), camera.target);
    return pan_camera(camera, -step.x * pixel, step.y * pixel);
  }
};

class ZoomTool final : public CameraDragTool {
 public:
  std::string_view id() const override { return "zoom"; }

  ToolView view(const Session&) const override {
    return {.status = "Drag up to zoom in, down to zoom out.", .cursor = ToolCursor::Zoom};
  }

 private:
  std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent& event) const override {
    // As a power, the factor depends only on the total drag: 100 pixels up gives about 2.7, and
    // the same way back cancels it.
    return event.shift ? widened(camera, step) : zoom_camera(camera, std::pow(kZoomPerPixel, -step.y));
  }
};

class FieldOfViewTool final : public CameraDragTool {
 public:
  std::string_view id() const override { return "field_of_view"; }

  EngineResult<> value(Session& session, std::string_view text) override {
    const std::optional<double> degrees = parse_field_of_view(text);
    if (!degrees || *degrees < kMinFovDeg || *degrees > kMaxFovDeg) {
      return failed("field of view: type degrees ({}…{}) or a focal length like 35mm", kMinFovDeg, kMaxFovDeg);
    }
    move_view(session, with_fov(session.model.camera, *degrees));
    return {};
  }

  ToolView view(const Session& session) const override {
    return {.vcb_label = "Field of View",
            .vcb_value = fixed_text(session.model.camera.fov_deg, 1) + " deg",
            .status = "Drag up/down to change the field of view; type degrees or a focal length (35mm).",
            .cursor = ToolCursor::Zoom};
  }

 private:
  std::optional<Camera> dragged(const Camera& camera, Vec2 step, const PointerEvent&) const override {
    return widened(camera, step);
  }
};

}  // namespace

NewTool new_orbit_tool(Session&) { return std::make_unique<OrbitTool>(); }
NewTool new_pan_tool(Session&) { return std::make_unique<PanTool>(); }
NewTool new_zoom_tool(Session&) { return std::make_unique<ZoomTool>(); }
NewTool new_field_of_view_tool(Session&) { return std::make_unique<FieldOfViewTool>(); }

}  // namespace qm
