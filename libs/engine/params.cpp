/*
 * Reads optional members from a JSON value, giving an empty result where the member is absent or
 * has the wrong type. The typed readers all go through `find_param`.
 */
#include "engine/params.h"

#include <fmt/format.h>

#include "json/json.h"
#include "json/member.h"

namespace qm {

const Json* find_param(const Json& params, std::string_view key) { return json::member(params, key); }

std::optional<std::string> param_text(const Json& params, std::string_view key) {
  const Json* value = find_param(params, key);
  // Nothing is converted: the number 5 is no text.
  return value && value->is_string() ? std::optional(value->get<std::string>()) : std::nullopt;
}

std::optional<double> param_number(const Json& params, std::string_view key) {
  const Json* value = find_param(params, key);
  // Whole numbers count too, so 3 is read as 3.0.
  return value && value->is_number() ? std::optional(value->get<double>()) : std::nullopt;
}

std::optional<bool> param_flag(const Json& params, std::string_view key) {
  const Json* value = find_param(params, key);
  return value && value->is_boolean() ? std::optional(value->get<bool>()) : std::nullopt;
}

// A member that is not a text is also reported as missing, but an empty text is accepted.
Result<std::string> required_text(const Json& params, std::string_view key) {
  return ok_or(param_text(params, key), fmt::format("missing `{}`", key));
}

}  // namespace qm
