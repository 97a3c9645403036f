#pragma once

#include <string_view>
#include <vector>

#include "json/fwd.h"
#include "ui/prefs/records/ui_state.h"
#include "ui/trays/panel_table.h"

// The default tray holds every panel; the user's named trays hold a choice of them, in an order of their own. The
// commands `new_tray`, `tray_show`, `tray_update` and `tray_delete` change them.
namespace qm::ui {

/// In the current language.
std::string_view default_tray_name();

/// Null while the default tray is shown.
const TrayDef* shown_tray(const UiState& state);

/// The panels of a tray that exist, from the top down.
std::vector<const TrayPanel*> panels_of(const TrayDef& tray);
std::vector<const TrayPanel*> active_tray_panels(const UiState& state);

/// The name and the panels of the tray that is shown.
Json shown_tray_json(const UiState& state);

/// What every tray command answers.
Json tray_state_json(const UiState& state);

}  // namespace qm::ui
