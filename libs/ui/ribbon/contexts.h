#pragma once

#include <vector>

#include "ui/ribbon/layout.h"

namespace qm::ui {

struct GuiApp;

/// The contextual tabs that the tool, the selection and the model call for, from the left.
std::vector<ContextKind> ribbon_contexts(const GuiApp& app);

}  // namespace qm::ui
