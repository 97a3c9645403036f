#pragma once

#include <optional>
#include <vector>

#include "model/core/ids.h"
#include "ui/ribbon/layout.h"

namespace qm {
struct Session;
}

namespace qm::ui {

struct GuiApp;

/// The contextual tabs that the tool, the selection and the model call for, from the left.
std::vector<ContextKind> ribbon_contexts(const GuiApp& app);

/// The plant that is selected, when exactly one is; other instances may be selected too.
std::optional<InstanceId> single_selected_plant(const Session& session);

/// The garden object (an area, steps, a ramp, a wall, a zone or a pond) that is selected, when exactly one is.
std::optional<InstanceId> single_selected_garden_object(const Session& session);

}  // namespace qm::ui
