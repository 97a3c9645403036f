#pragma once

#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"
#include "json/error.h"
#include "json/fwd.h"

/// JSON values to and from text. Use these and never `Json::parse` or `Json::dump`: our messages, positions and number
/// forms are fixed, and nothing here throws or overflows the stack on any text.
namespace qm::json {

/// Reads the one value that `text` holds, nested at most 127 deep. A repeated key keeps its last value.
Result<Json, Error> parse(std::string_view text);

/// `value` without any white space. A number that is not finite is written as null.
std::string compact(const Json& value);

/// `value` with each element and member on a line of its own, indented by two spaces, and no closing line feed.
std::string pretty(const Json& value);

}  // namespace qm::json
