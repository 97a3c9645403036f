#pragma once

#include <optional>

#include "model/core/ids.h"

// From the Components panel to the tool that places components.
namespace qm::ui {

struct GuiApp;

/// The component last chosen for placing, while the model has it.
std::optional<DefinitionId> chosen_component(const GuiApp& app);

/// Chooses the component and starts the tool, unless that is placing it already.
void start_placing_component(GuiApp& app, DefinitionId definition);

}  // namespace qm::ui
