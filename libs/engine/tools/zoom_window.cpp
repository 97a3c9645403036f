// The Zoom Window tool: enlarges a dragged rectangle until it meets the edges of the view.

#include <algorithm>
#include <array>
#include <cmath>
#include <variant>

#include "engine/session.h"
#include "engine/tools/camera_drag.h"
#include "engine/tools/feedback.h"
#include "geom/plane.h"
#include "model/core/tolerances.h"
#include "render/camera/motion.h"
#include "render/camera/view.h"

namespace qm {
namespace {

constexpr Rgba8 kWindowColor{40, 40, 40};
constexpr double kClickZoom = 2;

/// The most that is zoomed by when the size of the viewport is unknown.
constexpr double kMaxGuessedZoom = 50;

// The pixels give the zoom factor when the size of the viewport can be found; the points give the
// place to zoom to and the outline to draw.
struct Corner {
  Vec2 pixel;
  Vec3 point;  ///< As deep in the view as the camera's target.
};

/// The rectangle while the button is held: where it was pressed, and where the pointer is.
struct Window {
  Corner first;
  Corner second;
};

Corner corner_at(const Camera& camera, const PointerEvent& event) {
  // The plane passes through the target at right angles to the line of sight. When the eye is at
  // the target there is no such plane, and when the ray misses it there is no hit; the target
  // itself then serves as the point.
  const std::optional<Plane> plane = plane_from_point_normal(camera.target, camera.target - camera.eye);
  const std::optional<Vec3> point = plane ? ray_plane_hit(event.ray, *plane) : std::nullopt;
  return {{event.x, event.y}, point.value_or(camera.target)};
}

/// In pixels. The size of a pixel gives the height, and how far the ray is off centre gives the width.
std::optional<Vec2> viewport_size_from_event(const Camera& camera, const PointerEvent& event) {
  if (!event.scale || !pick_scale_is_valid(*event.scale)) return std::nullopt;
  const Projector view(ViewParams{.camera = camera});
  const auto* perspective = std::get_if<PerspectiveScale>(&*event.scale);
  // A scale of the other projection would give a size in the wrong measure, so it counts as
  // unknown.
  if (view.perspective != (perspective != nullptr)) return std::nullopt;

  double off_centre = view.frame.to_view(event.ray.origin).x;
  if (perspective) {
    const double ahead = dot(view.frame.forward, event.ray.direction);
    // The offset is divided by this, so a ray that runs sideways or backwards is turned down, as
    // is a NaN.
    if (!(ahead > 1e-9)) return std::nullopt;
    off_centre = dot(view.frame.right, event.ray.direction) / ahead;
  }
  const double pixel = perspective ? perspective->per_distance : std::get<OrthographicScale>(*event.scale).pixel;
  // With a pixel of 0.1, a half height of 30 gives 600 pixels. If the pointer is at x 500 and its
  // ray is 10 right of the centre, that is 100 pixels, so the centre is at 400 and the width is
  // 800.
  const Vec2 size{2 * (event.x - off_centre / pixel), 2 * view.half_height / pixel};
  return is_finite(size) && size.x > 1 && size.y > 1 ? std::optional(size) : std::nullopt;
}

std::optional<Camera> zoomed_to(const Camera& camera, const Window& window, const PointerEvent& release) {
  const auto& [first, second] = window;
  // At least one pixel each way, so that a perfectly flat or narrow rectangle does not divide by
  // zero below.
  const double width = std::max(std::abs(second.pixel.x - first.pixel.x), 1.0);
  const double height = std::max(std::abs(second.pixel.y - first.pixel.y), 1.0);
  // Too small in both directions to be a drag, so this is a click: it zooms by 2 at the point of
  // release.
  if (std::max(width, height) < kCameraClickPixels) {
    return zoom_window_camera(camera, second.point, second.point, kClickZoom);
  }
  const std::optional<Vec2> viewport = viewport_size_from_event(camera, release);
  const double diagonal = std::max(distance(first.point, second.point), kTolerance);
  // The smaller ratio wins, so the whole rectangle stays in view: 200 by 100 pixels in a viewport
  // of 800 by 600 gives 4, not 6. Without a viewport, the height of the view is compared with the
  // diagonal: 100 against 10 gives 10.
  const double factor = viewport ? std::min(viewport->x / width, viewport->y / height)
                                 : std::min(std::max(camera.ortho_height, 1.0) / diagonal, kMaxGuessedZoom);
  return zoom_window_camera(camera, first.point, second.point, std::clamp(factor, 1e-3, 1e5));
}

// A press opens the window, later events drag its second corner, and the release zooms. The camera
// stays put in between.
class ZoomWindowTool final : public Tool {
 public:
  std::string_view id() const override { return "zoom_window"; }

  EngineResult<> pointer(Session& session, const PointerEvent& event) override {
    const Corner corner = corner_at(session.model.camera, event);
    if (event.kind == PointerKind::Down) phase_ = Window{corner, corner};
    auto* window = std::get_if<Window>(&phase_);
    // Without a press there is nothing to stretch, so hovering and stray releases change nothing.
    if (!window) return {};
    window->second = corner;
    if (event.kind == PointerKind::Up) {
      // Copied before the phase becomes idle, which ends the life of the window pointed to.
      const Window dragged = *window;
      phase_ = Idle{};
      move_view(session, zoomed_to(session.model.camera, dragged, event));
    }
    return {};
  }

  EngineResult<> value(Session&, std::string_view) override { return failed("Zoom Window takes no typed value"); }

  void cancel(Session&) override { phase_ = Idle{}; }

  ToolView view(const Session& session) const override {
    ToolView view{.status = "Drag a rectangle to zoom into.", .cursor = ToolCursor::Zoom};
    const auto* window = std::get_if<Window>(&phase_);
    if (!window) return view;
    const Vec3& from = window->first.point;
    const Vec3& to = window->second.point;
    const Vec3 right = camera_basis(session.model.camera).right;
    // The part of the diagonal that runs to the right. What remains of it is the upright side, so
    // adding this part to one corner and taking it from the other gives the two missing corners.
    const Vec3 across = right * dot(to - from, right);
    preview_loop(view.preview, std::array{from, from + across, to, to - across}, kWindowColor);
    return view;
  }

 private:
  struct Idle {};

  using Phase = std::variant<Idle, Window>;

  // Starts as idle, the first alternative of the variant.
  Phase phase_;
};

}  // namespace

NewTool new_zoom_window_tool(Session&) { return std::make_unique<ZoomWindowTool>(); }

}  // namespace qm
