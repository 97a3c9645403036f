#pragma once

#include <cstddef>

#include "model/core/ids.h"

namespace qm::ui {

struct GuiApp;

/// How many instances of a definition the root and all definitions hold.
std::size_t instance_count(const GuiApp& app, DefinitionId definition);

}  // namespace qm::ui
