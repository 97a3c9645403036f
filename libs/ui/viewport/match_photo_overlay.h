#pragma once

#include <optional>

#include "desktop/cursor.h"
#include "ui/kit/painter.h"
#include "ui/viewport/view.h"

// The matched photo in the viewport: the photo behind the model, and over it the lines, handles, horizon and grid by
// which it is matched. Rectangles are in points, in the window.
namespace qm {
struct MatchPhotoPanelState;
}

namespace qm::ui {

struct GuiApp;

/// Where the photo lies so that its principal point is at the centre of `view` and its scale is the camera's.
std::optional<kit::Rect> photo_rect_in_view(const GuiApp& app, const MatchPhotoPanelState& state,
                                            const kit::Rect& view);

struct PhotoPainted {
  bool photo_shown = false;  ///< The model goes over it on a transparent background.
  bool draw_model = true;
};

/// Paints the photo, when one is matched or the view is a stored photo's camera.
PhotoPainted draw_match_photo_image(GuiApp& app, const kit::Painter& painter, const kit::Rect& view);

/// The grid, and while a photo is matched its lines, handles and status.
void draw_match_photo_overlay(GuiApp& app, const kit::Painter& painter, const kit::Rect& view);

struct PhotoPointer {
  bool consumed = false;  ///< The camera and the tool do not get the pointer in this frame.
  std::optional<kit::Cursor> cursor{};
};

/// Hovering and dragging the handles.
PhotoPointer match_photo_pointer(GuiApp& app, const ViewPointer& pointer, const kit::Rect& view);

}  // namespace qm::ui
