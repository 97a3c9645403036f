#pragma once

#include <optional>

#include "desktop/settings_store.h"
#include "ui/prefs/records/ui_state.h"

namespace qm::ui {

struct GuiApp;

/// Keeps the application's `UiState` in the settings store.
class StoredState {
 public:
  /// Restores and applies what was stored, by us or else by the former product.
  StoredState(desktop::SettingsStore store, GuiApp& app);

  /// Stores a changed state, at most twice a minute. Returns the seconds until a change that has to wait is due.
  std::optional<double> tick(const GuiApp& app);

  void save(const GuiApp& app);

 private:
  desktop::SettingsStore store_;
  UiState saved_;
  std::optional<double> saved_at_ms_;
};

}  // namespace qm::ui
