#pragma once

#include <optional>

#include "ui/viewport/view.h"

namespace qm {
struct Session;
}

// Moving the camera by hand, past the active tool.
namespace qm::ui {

enum class CameraDrag { Orbit, Pan, Zoom };

/// The middle button orbits, or pans with Shift, and the wheel zooms towards the pointer. Two fingers do what the
/// preferences say.
void navigate(GuiApp& app, const ViewPointer& pointer);

/// The drag that is moving the camera now.
std::optional<CameraDrag> camera_drag(const GuiApp& app);

/// What the primary button does while the orbit, pan or zoom tool is active.
std::optional<CameraDrag> navigation_tool(const Session& session);

/// Enters the camera in the history once it has come to rest. Returns the seconds until it may have.
std::optional<double> record_settled_view(GuiApp& app);

}  // namespace qm::ui
