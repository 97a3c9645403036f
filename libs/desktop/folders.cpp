/*
 * Looks up the user's base folders in the environment on every call and keeps nothing between
 * calls. The XDG lookups share one rule and fall back to the home folder.
 */
#include "desktop/folders.h"

#include <cstdlib>

namespace qm::desktop {
namespace {

std::optional<std::filesystem::path> base_folder(const char* variable, const char* under_home) {
  // A relative value such as `data` counts as unset, and so does an empty one.
  if (const char* value = std::getenv(variable); value && value[0] == '/') return value;
  const auto home = home_folder();
  if (!home) return std::nullopt;
  return *home / under_home;
}

}  // namespace

std::optional<std::filesystem::path> home_folder() {
  const char* home = std::getenv("HOME");
  if (!home || home[0] == '\0') return std::nullopt;
  return home;
}

std::optional<std::filesystem::path> xdg_data_folder() { return base_folder("XDG_DATA_HOME", ".local/share"); }
std::optional<std::filesystem::path> xdg_state_folder() { return base_folder("XDG_STATE_HOME", ".local/state"); }
std::optional<std::filesystem::path> xdg_config_folder() { return base_folder("XDG_CONFIG_HOME", ".config"); }

}  // namespace qm::desktop
