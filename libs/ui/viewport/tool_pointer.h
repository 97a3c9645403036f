#pragma once

#include <optional>

#include "base/result.h"
#include "ui/viewport/selecting.h"
#include "ui/viewport/view.h"

// From the primary button to the active tool.
namespace qm::ui {

/// Sends the tool this frame's press, drag, release, clicks or hover. With the Select tool a drag is a rubber band.
void drive_tool(GuiApp& app, const ViewPointer& pointer);

/// Forgets a press that has not come up yet, without telling the tool.
void abandon_tool_gesture(GuiApp& app);

/// Hands one event to the tool. A failure is only returned.
Result<void> send_pointer_event(GuiApp& app, const PointerEvent& event);

/// Whether the primary button went down in the view and has not come up.
bool tool_gesture_running(const GuiApp& app);

/// The rubber band that is being dragged.
std::optional<RubberBand> rubber_band(const GuiApp& app);

/// Where the tool last heard of the pointer.
std::optional<Vec2> last_tool_position(const GuiApp& app);

/// Whether the pointer has left the view since then, so that what the tool found under it is no longer there.
bool pointer_left_view(const GuiApp& app);

}  // namespace qm::ui
