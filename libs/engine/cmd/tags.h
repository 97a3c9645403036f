#pragma once

#include <string_view>

namespace qm {

/// The ids of the tag commands that other commands run or refuse.
inline constexpr std::string_view kTagRemoveCommand = "tag_remove";

}  // namespace qm
