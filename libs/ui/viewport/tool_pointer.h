#pragma once

#include <optional>

#include "ui/app/tool_events.h"
#include "ui/viewport/selecting.h"
#include "ui/viewport/view.h"

// From the primary button to the active tool.
namespace qm::ui {

/// Sends the tool this frame's press, drag, release, clicks or hover. With the Select tool a drag is a rubber band.
void drive_tool(GuiApp& app, const ViewPointer& pointer);

/// Forgets a press that has not come up yet, without telling the tool.
void abandon_tool_gesture(GuiApp& app);

/// Whether the primary button went down in the view and has not come up.
bool tool_gesture_running(const GuiApp& app);

/// The rubber band that is being dragged.
std::optional<RubberBand> rubber_band(const GuiApp& app);

}  // namespace qm::ui
