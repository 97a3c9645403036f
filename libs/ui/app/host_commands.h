#pragma once

#include <vector>

#include "engine/host.h"

namespace qm::ui {

struct GuiApp;

/// The commands that the session's host offers, none without a host. The extension host is asked again only when it
/// says they may have changed, so that a frame which shows them costs nothing more; the list lasts until the next
/// call.
const std::vector<HostCommand>& host_commands(const GuiApp& app);

}  // namespace qm::ui
