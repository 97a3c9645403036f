#pragma once

#include <string_view>

#include "base/result.h"
#include "json/fwd.h"

// The releases page, which the window offers where it does not update itself.
namespace qm::ui {

struct GuiApp;

/// Opens the releases page of the preferences, or else `fallback`; with neither, says where to set one.
Result<Json> open_releases_page(GuiApp& app, std::string_view fallback = {});

}  // namespace qm::ui
