/*
 * Resolves the data and log folders from the environment on each call, caching nothing, and
 * carries folders with former names over to the present ones. Migration must run before anything
 * creates the new folders, since an existing target blocks it. Failures in moving are logged and
 * go no further.
 */
#include "ui/shell/data_folders.h"

#include <cstdlib>

#include <fmt/format.h>

#include "base/log.h"
#include "base/result.h"
#include "desktop/folders.h"
#include "desktop/settings_store.h"

namespace qm::ui {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kLogTarget = "quillmere::migrate";
// Order matters: the first one whose settings folder moves creates the target, so the later one is
// then skipped.
constexpr std::string_view kFormerApplicationIds[]{"app.quillmere", "ai.brindlewick.hexdune"};
constexpr int kMaxCopyDepth = 16;

std::optional<fs::path> chosen_data_dir() {
  // An empty variable counts as unset.
  const char* value = std::getenv("QUILLMERE_DATA_DIR");
  return value && *value ? std::optional<fs::path>(value) : std::nullopt;
}

std::optional<fs::path> below(const std::optional<fs::path>& folder, std::string_view name) {
  return folder ? std::optional(*folder / name) : std::nullopt;
}

/// Copies files and folders, and nothing else. Failures of the file system are thrown.
Result<void> copy_dir_recursive(const fs::path& source, const fs::path& target, int depth) {
  // The top folder has depth 0, so level 16 is still copied and level 17 fails.
  if (depth > kMaxCopyDepth) return fail(fmt::format("{}: folders nested too deeply", source.string()));
  fs::create_directories(target);
  for (const fs::directory_entry& entry : fs::directory_iterator(source)) {
    const fs::path copy = target / entry.path().filename();
    // The status is that of the entry itself, so symbolic links match neither test and are left
    // out, which also keeps the recursion from following a link loop.
    if (fs::is_regular_file(entry.symlink_status())) fs::copy_file(entry, copy);
    if (fs::is_directory(entry.symlink_status())) QM_TRY(copy_dir_recursive(entry, copy, depth + 1));
  }
  return {};
}

Result<void> move_folder(const fs::path& source, const fs::path& target) try {
  if (target.has_parent_path()) fs::create_directories(target.parent_path());
  // With an error code the rename doesn't throw, so a failure, as between two file systems, falls
  // through to copying.
  std::error_code not_renamed;
  fs::rename(source, target, not_renamed);
  return not_renamed ? copy_dir_recursive(source, target, 0) : Result<void>();
} catch (const fs::filesystem_error& error) {
  return fail(error.code().message());
}

void migrate(const std::optional<fs::path>& source, const std::optional<fs::path>& target) {
  std::error_code error;
  // A dangling link at the target also counts as something there.
  if (!source || !target || fs::exists(fs::symlink_status(*target, error)) || !fs::is_directory(*source, error)) return;
  if (const auto moved = move_folder(*source, *target)) {
    log_info(kLogTarget, "moved {} to {} (renamed product)", source->string(), target->string());
  } else {
    log_warn(kLogTarget, "could not move {} to {}: {}", source->string(), target->string(), moved.error());
  }
}

}  // namespace

std::optional<fs::path> data_dir() {
  return chosen_data_dir() ? chosen_data_dir() : below(desktop::xdg_data_folder(), "quillmere");
}

std::optional<fs::path> logs_dir() {
  // A chosen folder /d gives /d/logs.
  return below(chosen_data_dir() ? chosen_data_dir() : below(desktop::xdg_state_folder(), "quillmere"), "logs");
}

void migrate_legacy_data() {
  // A chosen data folder is never filled from the old one, but settings migrate regardless.
  if (!chosen_data_dir()) migrate(below(desktop::xdg_data_folder(), "hexdune"), data_dir());
  for (const std::string_view former : kFormerApplicationIds) {
    migrate(desktop::settings_folder(former), desktop::settings_folder(kApplicationId));
  }
}

}  // namespace qm::ui
