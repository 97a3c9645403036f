#pragma once

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace qm {

/// The paths of a folder's entries, in byte order; as many as can be listed, which may be none.
std::vector<std::string> list_folder(const std::string& folder);

/// The longest start of `path` that exists, a link counting even where it leads nowhere, and the names that follow it,
/// in order, leaving out "." and empty names.
std::pair<std::filesystem::path, std::vector<std::filesystem::path>> split_at_existing(std::filesystem::path path);

/// Whether `path` lies below `folder`, compared name by name; the folder itself does not. Both are to be free of links,
/// "." and "..".
bool lies_below(const std::filesystem::path& path, const std::filesystem::path& folder);

}  // namespace qm
