/*
 * Runs the viewport for one frame: it records the rectangle, offers the pointer to the matched
 * photo, then to the camera and the tool, and paints the result. Input comes before painting, so
 * the picture already shows what the pointer did. The rectangle is kept in the app, where the view
 * geometry reads it, and the tool snapshot tells whether bars drawn earlier need another frame.
 * The same state is reported as JSON, and two actions, zoom extents and the preview toggle, are
 * registered here.
 */
#include "ui/viewport/viewport.h"

#include <utility>

#include "ui/app/gui_app.h"
#include "ui/app/params.h"
#include "ui/app/ui_commands.h"
#include "ui/app/view_requests.h"
#include "ui/kit/popups.h"
#include "ui/kit/ui.h"
#include "ui/menus/context_menu.h"
#include "ui/viewport/match_photo_overlay.h"
#include "ui/viewport/navigation.h"
#include "ui/viewport/overlay.h"
#include "ui/viewport/picture.h"
#include "ui/viewport/selecting.h"
#include "ui/viewport/tool_pointer.h"
#include "ui/viewport/trace_preview.h"
#include "ui/viewport/view.h"

namespace qm::ui {
namespace {

// Kept in the app's state between frames, so that viewport_json can report the pointer outside the
// drawing pass.
struct HoveringPointer {
  std::optional<Vec2> position;  ///< In the window.
};

kit::Cursor cursor_of(ToolCursor cursor) {
  using enum ToolCursor;
  switch (cursor) {
    case Arrow:
    case Select:
    case SelectAdd:
    case SelectToggle:
    case SelectSubtract: return kit::Cursor::Arrow;
    case PushPull:
    case Move: return kit::Cursor::Move;
    case MoveCopy:
    case RotateCopy:
    case FlipCopy: return kit::Cursor::Copy;
    case Scale: return kit::Cursor::ResizeNwSe;
    case Flip: return kit::Cursor::ResizeHorizontal;
    case Orbit: return kit::Cursor::AllScroll;
    case Pan: return kit::Cursor::Grab;
    case Zoom: return kit::Cursor::ZoomIn;
    case NotAllowed: return kit::Cursor::NotAllowed;
    case Text: return kit::Cursor::Text;
    // Every tool cursor not listed above gets the crosshair.
    default: return kit::Cursor::Crosshair;
  }
}

kit::Cursor cursor_of(CameraDrag drag) {
  if (drag == CameraDrag::Orbit) return kit::Cursor::AllScroll;
  return drag == CameraDrag::Pan ? kit::Cursor::Grabbing : kit::Cursor::ZoomIn;
}

// Navigation goes first, and a camera drag it starts or continues ends the handling, so the tool
// does not see that movement.
void take_pointer(GuiApp& app, const ViewPointer& pointer) {
  navigate(app, pointer);
  if (camera_drag(app)) return;
  // A press counts only over the view, which requires a pointer, so the position is set where it
  // is read. Selecting first lets the context menu act on what lies under the cursor.
  if (pointer.pressed(kit::Button::Secondary) && !tool_gesture_running(app))
    select_under_cursor(app, *pointer.position);
  // A navigation tool may have been started by its key in the middle of a drag.
  if (navigation_tool(app.session)) return abandon_tool_gesture(app);
  drive_tool(app, pointer);
}

/// The bars were drawn before the tool heard of the pointer.
bool bars_are_stale(const ToolView& shown, const ToolView& now) {
  return shown.status != now.status || shown.vcb_label != now.vcb_label || shown.vcb_value != now.vcb_value;
}

}  // namespace

void viewport_ui(GuiApp& app, kit::Ui& ui) {
  const kit::Rect rect = ui.available();
  const kit::Response region =
      ui.interact("viewport", rect, kit::Sense::ClickAndDrag).describe(kit::WidgetKind::Other, "viewport");
  // This must precede everything below: viewport_view measures by this rectangle, so zooming and
  // picking would otherwise use the last frame's size.
  app.viewport_rect = rect;
  if (take_zoom_extents_request(app)) {
    viewport_zoom_extents(app);
    // The framed camera goes into the history at once, without waiting for the view to settle.
    camera_history_push(app.session.camera_history, app.session.model.camera);
  }

  const kit::Input& input = ui.input();
  // The position is relative to the viewport's corner: a pointer at 300 in a view starting at 200
  // reads as 100. Holding the region alone is not enough for over_view; the pointer must also be
  // within it.
  const ViewPointer pointer{.input = input,
                            .position = input.pointer ? std::optional(*input.pointer - rect.min) : std::nullopt,
                            .over_view = input.pointer && region.contains_pointer && (region.hovered || region.held)};
  app.state<HoveringPointer>().position = pointer.over_view ? input.pointer : std::nullopt;
  // Copied before the pointer is handled, because the tool may change the snapshot in place and
  // the comparison needs the old values.
  const ToolView shown{.vcb_label = app.tool_snapshot.vcb_label,
                       .vcb_value = app.tool_snapshot.vcb_value,
                       .status = app.tool_snapshot.status};
  // A handle of a matched photo takes the pointer before the camera and the tool; its drag is no camera move to record.
  const PhotoPointer photo_pointer = match_photo_pointer(app, pointer, rect);
  if (!photo_pointer.consumed) {
    take_pointer(app, pointer);
    if (bars_are_stale(shown, app.tool_snapshot)) ui.ctx().request_repaint();
    // A returned number of seconds asks for a frame after that delay, so the view is looked at
    // again even if no input arrives.
    if (const auto seconds = record_settled_view(app)) ui.ctx().request_repaint(*seconds);
  }

  // Clipped to the viewport, and painted from back to front: photo, model, overlay, photo handles,
  // badge.
  const kit::Painter painter = ui.painter().clipped(rect);
  const PhotoPainted photo = draw_match_photo_image(app, painter, rect);
  if (photo.draw_model) paint_model(app, painter, rect, photo.photo_shown);
  paint_overlay(app, ui, painter, rect);
  draw_match_photo_overlay(app, painter, rect);
  paint_trace_badge(app, painter, rect);
  // The photo's cursor wins over a camera drag's, and that over the tool's. A drag keeps its
  // cursor even when the pointer leaves the view; the tool's needs the pointer over it.
  if (photo_pointer.cursor) {
    ui.ctx().set_cursor(*photo_pointer.cursor);
  } else if (const auto drag = camera_drag(app)) {
    ui.ctx().set_cursor(cursor_of(*drag));
  } else if (pointer.over_view) {
    ui.ctx().set_cursor(cursor_of(app.tool_snapshot.cursor));
  }

  // A secondary click in the middle of a drag opens no menu.
  if (!camera_drag(app) && !tool_gesture_running(app)) {
    kit::context_menu(region, [&](kit::Ui& menu) { viewport_context_menu(app, menu); });
  }
}

Json viewport_json(const GuiApp& app) {
  const ViewParams pixels = pixel_view(app);
  const auto& cursor = app.state<HoveringPointer>().position;
  const auto samples = gpu_sample_count(app);
  // Before the first layout the pixel size is null, although pixel_view would still give a default
  // one.
  return {{"rect", rect_json(app.viewport_rect)},
          {"pixels", app.viewport_rect ? Json{pixels.width, pixels.height} : Json()},
          {"renderer", word_of(draw_path(app))},
          {"msaa", samples ? Json(*samples) : Json()},
          {"cursor", cursor ? Json{cursor->x, cursor->y} : Json()},
          {"gpuPathTracer", gpu_path_tracer_available(app)},
          {"pathTrace", app.state<TracePreview>().status_value()}};
}

namespace {

Outcome toggle_path_traced_preview(GuiApp& app, const Json& params) {
  TracePreview& preview = app.state<TracePreview>();
  // A bad option returns its error here, so the status line is left as it was.
  Json status = QM_TRY(preview.set_options(params));
  set_status_quiet(app, std::string(tr(preview.options().on ? "status.trace_preview_on" : "status.trace_preview_off")));
  return status;
}

}  // namespace

UiActions viewport_actions() {
  return {{.id = "zoom_extents", .chosen = viewport_zoom_extents},
          {.id = "toggle_path_traced_preview", .run = toggle_path_traced_preview, .checked = [](const GuiApp& app) {
             return app.state<TracePreview>().options().on;
           }}};
}

}  // namespace qm::ui
