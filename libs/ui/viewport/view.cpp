/*
 * Turns the model's camera and the viewport's rectangle into the view parameters that drawing,
 * picking and zooming share. The points and pixels versions go through one helper and differ only
 * in the size they pass. Both can be asked before the first layout, when a fixed size is used.
 */
#include "ui/viewport/view.h"

#include <algorithm>
#include <cmath>

#include "base/numeric.h"
#include "engine/view/pointer_aim.h"
#include "engine/view/transition.h"
#include "render/camera/zoom_extents.h"
#include "ui/app/gui_app.h"
#include "ui/viewport/scene_cache.h"

namespace qm::ui {
namespace {

constexpr Vec2 kSizeBeforeLayout{1280, 800};
constexpr double kFewestPixelsPerPoint = 0.25;

Vec2 size_in_points(const GuiApp& app) { return app.viewport_rect ? app.viewport_rect->size() : kSizeBeforeLayout; }

Aabb view_extent(Aabb extent, const Camera& camera) {
  extent.add(Vec3{});
  // The diagonal is measured before the eye joins the extent. With the eye 10 from the target and
  // a diagonal of 5, the reach is 40, which the clamp raises to 100.
  const double reach = 4 * std::max(distance(camera.eye, camera.target), aabb_diagonal(extent));
  extent.add(camera.eye);
  extent.add(camera.eye + camera_basis(camera).forward * std::clamp(reach, 100.0, 1e8));
  return extent;
}

ViewParams view_of_size(const GuiApp& app, Vec2 size) {
  // A side that rounds to 0, such as 0.3, becomes 1, so no view has an empty side.
  const auto whole = [](double side) { return std::max(saturating_cast<std::uint32_t>(std::round(side)), 1u); };
  const Camera camera = usable_camera(app.session.model.camera);
  return {view_extent(scene_cache(app).scene().bounds(), camera), camera, whole(size.x), whole(size.y)};
}

}  // namespace

ViewParams viewport_view(const GuiApp& app) { return view_of_size(app, size_in_points(app)); }

ViewParams pixel_view(const GuiApp& app) {
  return view_of_size(app, size_in_points(app) * std::max(app.pixels_per_point, kFewestPixelsPerPoint));
}

PointerEvent pointer_event_at(const GuiApp& app, Vec2 position, PointerKind kind, kit::Modifiers modifiers) {
  PointerEvent event = pointer_event_through(viewport_view(app), position, kind);
  event.shift = modifiers.shift;
  event.ctrl = modifiers.ctrl;
  event.alt = modifiers.alt;
  return event;
}

void viewport_zoom_extents(GuiApp& app) {
  set_view_camera(app.session, zoom_extents_camera(viewport_view(app), app.session.model));
  // A menu may be drawn after the viewport.
  app.wake();
}

}  // namespace qm::ui
