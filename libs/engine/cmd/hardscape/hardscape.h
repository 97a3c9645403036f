/*
 * Holds command ids as inline constants, so that sources including it share one spelling of each.
 * The command lists register their commands under these same constants, which means that changing
 * a value here renames the command itself for anyone who calls it by id.
 */
#pragma once

#include <string_view>

namespace qm {

/// The ids of the hardscape commands that other commands run or refuse.
inline constexpr std::string_view kGardenAreaCommand = "garden_area";
inline constexpr std::string_view kGardenPathCommand = "garden_path";
inline constexpr std::string_view kGardenPavingCommand = "garden_paving";
inline constexpr std::string_view kGardenPatioCommand = "garden_patio";
inline constexpr std::string_view kGardenPlantingBedCommand = "garden_planting_bed";
inline constexpr std::string_view kGardenLawnCommand = "garden_lawn";
inline constexpr std::string_view kGardenGradeCommand = "garden_grade";
inline constexpr std::string_view kGardenStepsCommand = "garden_steps";
inline constexpr std::string_view kGardenRampCommand = "garden_ramp";
inline constexpr std::string_view kGardenRetainingWallCommand = "garden_retaining_wall";

}  // namespace qm
