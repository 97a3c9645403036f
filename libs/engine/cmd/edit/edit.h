#pragma once

#include <string_view>

namespace qm {

/// The ids of the editing commands that other commands run or refuse.
inline constexpr std::string_view kDeleteCommand = "delete";
inline constexpr std::string_view kExplodeCommand = "explode";

}  // namespace qm
