#pragma once

#include <optional>

#include "base/result.h"
#include "engine/input_events.h"
#include "geom/vec.h"

// The active tool hears of the pointer through these, from the viewport, a placing panel or the control port alike.
namespace qm::ui {

struct GuiApp;

/// Hands one event to the tool. A failure is only returned.
Result<void> send_pointer_event(GuiApp& app, const PointerEvent& event);

/// Where the tool last heard of the pointer.
std::optional<Vec2> last_tool_position(const GuiApp& app);

/// Whether the pointer has left the view since then, so that what the tool found under it is no longer there.
bool pointer_left_view(const GuiApp& app);

/// Notes that the pointer has gone elsewhere after the tool last heard of it.
void note_pointer_left_view(GuiApp& app);

}  // namespace qm::ui
