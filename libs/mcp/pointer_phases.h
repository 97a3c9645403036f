#pragma once

#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/input_events.h"

namespace qm::mcp {

/// What a pointer does when no kind is given.
inline constexpr const char* kClick = "click";

/// The events that a kind such as "click" or "Double-Click" stands for, in order: at least one.
Result<std::vector<PointerKind>> pointer_phases(std::string_view kind);

}  // namespace qm::mcp
