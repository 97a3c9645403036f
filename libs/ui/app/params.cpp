/*
 * Reads the path that a command needs when it is called programmatically, with an error that names
 * the command, and turns an optional rectangle into JSON.
 */
#include "ui/app/params.h"

#include <fmt/format.h>

#include "json/json.h"

namespace qm::ui {

Result<std::string> required_path(const Json& params, std::string_view command) {
  return ok_or(param_text(params, "path"),
               fmt::format(R"(`{}` needs {{"path": …}} when called programmatically)", command));
}

Json rect_json(const std::optional<kit::Rect>& rect) {
  if (!rect) return nullptr;
  return {rect->min.x, rect->min.y, rect->width(), rect->height()};
}

}  // namespace qm::ui
