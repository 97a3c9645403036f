#pragma once

#include <string_view>

namespace qm {

/// The ids of the scene commands that other commands run or refuse.
inline constexpr std::string_view kAddSceneCommand = "add_scene";

}  // namespace qm
