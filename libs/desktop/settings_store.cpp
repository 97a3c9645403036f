/*
 * Keeps each setting as a file of its own, named by its key, in the application's folder under the
 * XDG configuration folder.
 */
#include "desktop/settings_store.h"

#include <functional>

#include "base/file.h"
#include "desktop/folders.h"

namespace qm::desktop {
namespace {

// 16 MiB, the most that `get` reads of one setting.
constexpr std::uint64_t kMaxSettingBytes = 16 << 20;

}  // namespace

std::optional<std::filesystem::path> settings_folder(std::string_view application_id) {
  const auto base = xdg_config_folder();
  if (!base) return std::nullopt;
  return *base / application_id;
}

std::optional<std::string> SettingsStore::get(std::string_view key) const {
  const auto bytes = read_file_limited(folder_ / key, kMaxSettingBytes);
  if (!bytes) return std::nullopt;
  return std::string(text_of(*bytes));
}

Result<void, std::string> SettingsStore::set(std::string_view key, std::string_view text) const {
  // An unchanged text is not written again. A setting that cannot be read compares unequal, and so
  // is written.
  if (get(key) == text) return {};
  std::error_code reported_by_the_write;
  std::filesystem::create_directories(folder_, reported_by_the_write);
  return map_error(write_file_atomic(folder_ / key, bytes_of(text)), std::mem_fn(&FileError::message));
}

}  // namespace qm::desktop
