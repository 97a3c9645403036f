#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/fwd.h"

// The parameters of requests from other programs and of window commands, which may be any JSON value. A member of
// another type than the one asked for counts as absent. The engine's own commands are stricter: see args.h.
namespace qm {

/// Null when `params` is no object or lacks the member.
const Json* find_param(const Json& params, std::string_view key);

std::optional<std::string> param_text(const Json& params, std::string_view key);
std::optional<double> param_number(const Json& params, std::string_view key);
std::optional<bool> param_flag(const Json& params, std::string_view key);

/// A text that must be there; the error is "missing `key`".
Result<std::string> required_text(const Json& params, std::string_view key);

}  // namespace qm
