#pragma once

#include <string_view>

#include "base/result.h"

// The addresses that the window hands to the browser.
namespace qm::ui {

struct GuiApp;

/// Whether a text from the settings may go to the browser: one http, https or file address and nothing else.
bool is_openable_url(std::string_view text);

/// Hands an address to the browser, if the application has a window, and says so in the status bar.
Result<void> open_url(GuiApp& app, std::string_view url);

}  // namespace qm::ui
