#pragma once

#include <string_view>

namespace qm {

/// The ids of the sandbox commands that other commands run or refuse.
inline constexpr std::string_view kSandboxFromContoursCommand = "sandbox_from_contours";
inline constexpr std::string_view kSandboxFromScratchCommand = "sandbox_from_scratch";
inline constexpr std::string_view kSandboxSmooveCommand = "sandbox_smoove";
inline constexpr std::string_view kSandboxStampCommand = "sandbox_stamp";

}  // namespace qm
