/*
 * Lists folders and takes paths apart name by name, with file system errors passed over rather
 * than reported.
 */
#include "base/folder.h"

#include <algorithm>
#include <filesystem>

namespace qm {

std::vector<std::string> list_folder(const std::string& folder) {
  std::vector<std::string> paths;
  std::error_code error;
  // An error on opening or advancing makes `entry` equal `end`, so the paths found so far are
  // kept.
  for (std::filesystem::directory_iterator entry(folder, error), end; entry != end; entry.increment(error)) {
    paths.push_back(entry->path());
  }
  std::ranges::sort(paths);
  return paths;
}

std::pair<std::filesystem::path, std::vector<std::filesystem::path>> split_at_existing(std::filesystem::path path) {
  std::vector<std::filesystem::path> missing;
  std::error_code ignored;
  // Names are gathered from the end: where only "/a" exists, "/a/b/c" yields "c", "b", which the
  // reversal below puts in order.
  while (path.has_relative_path() && !std::filesystem::exists(std::filesystem::symlink_status(path, ignored))) {
    if (path.has_filename() && path.filename() != ".") missing.push_back(path.filename());
    path = path.parent_path();
  }
  std::ranges::reverse(missing);
  return {std::move(path), std::move(missing)};
}

bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder) {
  // Whole names are compared, so "/ab" is not below "/a".
  const auto [folder_rest, path_rest] = std::ranges::mismatch(folder, path);
  return folder_rest == folder.end() && path_rest != path.end();
}

}  // namespace qm
