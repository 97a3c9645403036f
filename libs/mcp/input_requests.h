#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "engine/input_events.h"
#include "json/json.h"

// How a caller's pointer and key requests are read, by either backend alike, so that a caller cannot tell a session
// without a window from a window.
namespace qm::mcp {

/// What a pointer does when no kind is given.
inline constexpr const char* kClick = "click";

/// The events that a kind such as "click" or "Double-Click" stands for, in order: at least one.
Result<std::vector<PointerKind>> pointer_phases(std::string_view kind);

/// The pixel coordinate `key` of a pointer request, a finite number, held within a million pixels of the origin.
Result<double> pointer_coordinate(const Json& params, std::string_view key);

/// The "button" of a pointer request, in any ASCII case; left when it has none.
Result<PointerButton> pointer_button(const Json& params);

/// The "key" of a key request: a name of 1 to 32 characters.
Result<std::string> key_name(const Json& params);

}  // namespace qm::mcp
