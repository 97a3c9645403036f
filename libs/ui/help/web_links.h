#pragma once

#include <string_view>

#include "base/result.h"
#include "json/fwd.h"

namespace qm::ui {

struct GuiApp;

/// Whether a text from the settings may go to the browser: one http, https or file address and nothing else.
bool is_openable_url(std::string_view text);

/// Opens the releases page of the preferences, or else `fallback`; with neither, says where to set one.
Result<Json> open_releases_page(GuiApp& app, std::string_view fallback = {});

/// Hands an address to the browser, if the application has a window, and says so in the status bar.
Result<void> open_url(GuiApp& app, std::string_view url);

}  // namespace qm::ui
