#pragma once

#include <string_view>

namespace qm {

/// The ids of the hedge commands that other commands run or refuse.
inline constexpr std::string_view kGardenHedgeCommand = "garden_hedge";

}  // namespace qm
