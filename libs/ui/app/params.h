#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "engine/params.h"
#include "json/fwd.h"
#include "ui/kit/rect.h"

// What window commands and control requests add to engine/params.h.
namespace qm::ui {

/// The "path" that `command` needs when no user is there to choose one.
Result<std::string> required_path(const Json& params, std::string_view command);

/// How answers give a rectangle: [x, y, width, height], or null.
Json rect_json(const std::optional<kit::Rect>& rect);

}  // namespace qm::ui
