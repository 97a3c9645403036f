#pragma once

#include <string_view>

namespace qm {

/// The ids of the earthworks commands that other commands run or refuse.
inline constexpr std::string_view kTerrainSculptCommand = "terrain_sculpt";
inline constexpr std::string_view kGardenRaiseLowerCommand = "garden_raise_lower";
inline constexpr std::string_view kGardenLevelCommand = "garden_level";
inline constexpr std::string_view kGardenSmoothCommand = "garden_smooth";
inline constexpr std::string_view kGardenReliefCommand = "garden_relief";
inline constexpr std::string_view kGardenReliefAreaCommand = "garden_relief_area";
inline constexpr std::string_view kPondCommand = "pond";
inline constexpr std::string_view kPoolCommand = "pool";

}  // namespace qm
