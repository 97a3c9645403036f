#pragma once

#include <optional>

#include "engine/input_events.h"
#include "render/camera/view.h"
#include "ui/kit/input.h"

// The viewport as geometry. Positions are in points from its top-left corner.
namespace qm::ui {

struct GuiApp;

/// The model's camera in the viewport, measured in points; 1280 by 800 before it is laid out. The extent takes in the
/// model, the origin, the eye and some distance beyond the target, so that nothing that a tool draws is cut off.
ViewParams viewport_view(const GuiApp& app);

/// The same, measured in pixels.
ViewParams pixel_view(const GuiApp& app);

/// The event with the ray through `position`, as the primary button gives it.
PointerEvent pointer_event_at(const GuiApp& app, Vec2 position, PointerKind kind = PointerKind::Move,
                              kit::Modifiers modifiers = {});

/// Frames all that is visible.
void viewport_zoom_extents(GuiApp& app);

/// The pointer in this frame, as the viewport sees it.
struct ViewPointer {
  const kit::Input& input;
  std::optional<Vec2> position;  ///< It may lie outside the view.
  bool over_view = false;        ///< Nothing covers the view there, and nothing else is being dragged.

  bool pressed(kit::Button button) const { return over_view && input.button(button).pressed; }
  bool held(kit::Button button) const { return input.button(button).held; }
  int clicks(kit::Button button) const { return over_view ? input.button(button).clicks : 0; }
};

}  // namespace qm::ui
