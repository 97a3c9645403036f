#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "json/fwd.h"
#include "ui/kit/rect.h"

// The parameters of window commands and control requests, which may be any JSON value. A member of another type than
// the one asked for counts as absent.
namespace qm::ui {

/// Null when `params` is no object or lacks the member.
const Json* find_param(const Json& params, std::string_view key);

std::optional<std::string> param_text(const Json& params, std::string_view key);
std::optional<double> param_number(const Json& params, std::string_view key);
std::optional<bool> param_flag(const Json& params, std::string_view key);

/// A text that must be there; the error is "missing `key`".
Result<std::string> required_text(const Json& params, std::string_view key);

/// The "path" that `command` needs when no user is there to choose one.
Result<std::string> required_path(const Json& params, std::string_view command);

/// How answers give a rectangle: [x, y, width, height], or null.
Json rect_json(const std::optional<kit::Rect>& rect);

}  // namespace qm::ui
