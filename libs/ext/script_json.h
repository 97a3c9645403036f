#pragma once

#include <optional>
#include <string>

#include "base/result.h"
#include "json/fwd.h"
#include "script/value.h"

/// Script values to and from the JSON that the engine speaks.
namespace qm::ext {

inline constexpr std::size_t kMaxJsonDepth = 32;
inline constexpr std::size_t kMaxParsedJsonBytes = 4'194'304;

/// Towards the engine: deeper than 32 levels, a float that is not finite, or a value with no JSON form fails.
Result<Json> script_value_to_json(const script::Value& value, std::size_t depth = 0);
/// Towards a script: anything at depth 32 or deeper becomes unit.
script::Value json_to_script_value(const Json& json, std::size_t depth = 0);

/// A string as it stands; any other value as compact JSON, or in the language's own form when it has no JSON one.
std::string script_value_text(const script::Value& value);
/// The same, or none when the text is longer than `max_bytes` (0: no limit).
std::optional<std::string> script_value_text(const script::Value& value, std::uint64_t max_bytes);
/// The text of a string value.
std::optional<std::string> script_value_as_text(const script::Value& value);

/// Compact JSON with floats that always show a point or an exponent.
std::string compact_json_text(const Json& json);

}  // namespace qm::ext
