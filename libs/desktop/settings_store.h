#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace qm::desktop {

/// The folder in which an application's settings are kept: its id, in the XDG configuration folder.
std::optional<std::filesystem::path> settings_folder(std::string_view application_id);

/// Texts that outlive the run, by key. Each is a file in one folder, named after its key.
class SettingsStore {
 public:
  explicit SettingsStore(std::filesystem::path folder) : folder_(std::move(folder)) {}

  /// None when nothing is stored under `key` or it cannot be read.
  std::optional<std::string> get(std::string_view key) const;

  /// Replaces the text atomically, making the folder when needed. An unchanged text is not written again.
  Result<void, std::string> set(std::string_view key, std::string_view text) const;

 private:
  std::filesystem::path folder_;
};

}  // namespace qm::desktop
