#pragma once

#include <cstddef>

#include "model/components/placement_tally.h"
#include "model/core/ids.h"

namespace qm::ui {

struct GuiApp;

/// The placements of the open document, brought up to date from what changed once for each revision of its geometry.
const PlacementTally& placement_tally(const GuiApp& app);

/// How many instances of a definition the root and all definitions hold.
std::size_t instance_count(const GuiApp& app, DefinitionId definition);

}  // namespace qm::ui
