#pragma once

#include <string_view>

namespace qm {

/// The ids of the plant commands that other commands run or refuse.
inline constexpr std::string_view kPlacePlantCommand = "place_plant";
inline constexpr std::string_view kScatterPlantsCommand = "scatter_plants";

}  // namespace qm
