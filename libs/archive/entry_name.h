#pragma once

#include <string_view>

namespace qm {

/// Whether `name` is a plain relative path that cannot lead out of a folder: 1 to 1024 bytes, without backslashes or
/// control characters, and with no empty, "." or ".." part between its slashes.
bool is_safe_entry_name(std::string_view name);

}  // namespace qm
