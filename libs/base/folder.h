#pragma once

#include <string>
#include <vector>

namespace qm {

/// The paths of a folder's entries, in byte order; as many as can be listed, which may be none.
std::vector<std::string> list_folder(const std::string& folder);

}  // namespace qm
