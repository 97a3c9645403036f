#pragma once

#include <optional>

#include "engine/input_events.h"
#include "model/core/ids.h"

// From the Components panel to the tool that places components.
namespace qm::ui {

struct GuiApp;

/// The component last chosen for placing, while the model has it.
std::optional<DefinitionId> chosen_component(const GuiApp& app);

/// Chooses the component and starts the tool, unless that is placing it already.
void start_placing_component(GuiApp& app, DefinitionId definition);

/// Hands the tool an event of a drag that began in the panel, if `position` (in the window) lies in the viewport.
void panel_pointer_to_viewport(GuiApp& app, PointerKind kind, Vec2 position);

}  // namespace qm::ui
