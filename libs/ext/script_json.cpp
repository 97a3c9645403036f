/*
 * Converts script values to JSON and back by walking both trees recursively, and gives values
 * their text. Both directions carry a depth that stops the recursion, but towards the engine too
 * much depth is an error, while towards a script it is cut off. The text functions build on the
 * first direction and fall back to the language's own form when it fails.
 */
#include "ext/script_json.h"

#include <cmath>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "base/text.h"
#include "json/json.h"

namespace qm::ext {

using script::Type;
using script::Value;

// The depth counts from 0 and 32 itself is allowed: 33 nested empty arrays pass, since the
// innermost is at depth 32, while a 1 inside them sits at depth 33 and fails.
Result<Json> script_value_to_json(const Value& held, std::size_t depth) {
  if (depth > kMaxJsonDepth) return fail(fmt::format("values nested deeper than {}", kMaxJsonDepth));
  const Value& value = held.flat();
  switch (value.type()) {
    case Type::Unit: return Json();
    case Type::Bool: return Json(value.as_bool());
    case Type::Int:
      // Non-negative integers are stored unsigned, the number type that nlohmann's parser gives
      // them too.
      if (value.as_int() < 0) return Json(value.as_int());
      return Json(static_cast<std::uint64_t>(value.as_int()));
    case Type::Float:
      if (!std::isfinite(value.as_float())) return fail(std::string("numbers must be finite"));
      return Json(value.as_float());
    case Type::Char: return Json(char_text(value.as_char()));
    case Type::String: return Json(value.as_string());
    case Type::Array: {
      Json items = Json::array();
      for (const Value& item : value.as_array()) items.push_back(QM_TRY(script_value_to_json(item, depth + 1)));
      return items;
    }
    case Type::Map: {
      Json entries = Json::object();
      for (const auto& [key, item] : value.as_map()) entries[key] = QM_TRY(script_value_to_json(item, depth + 1));
      return entries;
    }
    default: return fail(fmt::format("a `{}` cannot be passed to a command", value.type_name()));
  }
}

Value json_to_script_value(const Json& json, std::size_t depth) {
  // Here depth 32 is already cut: of 40 nested arrays 32 remain, and the innermost of those holds
  // unit.
  if (depth >= kMaxJsonDepth) return Value();
  switch (json.type()) {
    case Json::value_t::boolean: return Value(json.get<bool>());
    case Json::value_t::number_integer: return Value(json.get<std::int64_t>());
    case Json::value_t::number_unsigned: {
      const auto n = json.get<std::uint64_t>();
      // Up to 9223372036854775807 a number stays an integer; 18446744073709551615 does not fit and
      // becomes the float 1.8446744073709552e19.
      if (n <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()))
        return Value(static_cast<std::int64_t>(n));
      return Value(static_cast<double>(n));
    }
    case Json::value_t::number_float: return Value(json.get<double>());
    case Json::value_t::string: return Value(json.get<std::string>());
    case Json::value_t::array: {
      script::Array items;
      items.reserve(json.size());
      for (const Json& item : json) items.push_back(json_to_script_value(item, depth + 1));
      return Value(std::move(items));
    }
    case Json::value_t::object: {
      script::Map entries;
      for (const auto& [key, item] : json.items()) entries.emplace(key, json_to_script_value(item, depth + 1));
      return Value(std::move(entries));
    }
    // JSON null arrives here and becomes unit, the reverse of the Unit case above.
    default: return Value();
  }
}

std::string compact_json_text(const Json& json) { return json::compact(json); }

// A limit of 0 means none, so the text is there to be dereferenced.
std::string script_value_text(const Value& value) { return *script_value_text(value, 0); }

std::optional<std::string> script_value_text(const Value& held, std::uint64_t max_bytes) {
  const Value& value = held.flat();
  if (value.is(Type::String)) return value.as_string();
  // The limits of the value bound its JSON text to a few times the string limit; its own form can grow without end.
  if (auto json = script_value_to_json(value)) {
    std::string text = compact_json_text(*json);
    if (max_bytes != 0 && text.size() > max_bytes) return std::nullopt;
    return text;
  }
  return value.display(max_bytes);
}

std::optional<std::string> script_value_as_text(const Value& held) {
  const Value& value = held.flat();
  if (!value.is(Type::String)) return std::nullopt;
  return value.as_string();
}

}  // namespace qm::ext
