#pragma once

#include <string_view>

namespace qm {

/// The ids of the design commands that other commands run or refuse.
inline constexpr std::string_view kGardenSiteCommand = "garden_site";
inline constexpr std::string_view kGardenDesignCommand = "garden_design";
inline constexpr std::string_view kDesignAiRequestCommand = "design_ai_request";

}  // namespace qm
