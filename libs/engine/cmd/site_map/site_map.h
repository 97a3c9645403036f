#pragma once

#include <string_view>

namespace qm {

/// The ids of the site map commands that other commands run or refuse.
inline constexpr std::string_view kMapCaptureCommand = "map_capture";

}  // namespace qm
