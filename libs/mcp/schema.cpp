/*
 * Writes a Schema as JSON and tests values against it, both recursing through `items`. Type names
 * come from the Words table, so a new Type needs an entry there as well as a case in has_type.
 */
#include "mcp/schema.h"

#include <algorithm>
#include <cmath>

#include "base/words.h"
#include "json/json.h"

template <>
struct qm::Words<qm::mcp::Schema::Type> {
  using enum mcp::Schema::Type;
  static constexpr Word<mcp::Schema::Type> table[]{{String, "string"},   {Number, "number"}, {Integer, "integer"},
                                                   {Boolean, "boolean"}, {Object, "object"}, {Array, "array"}};
};

namespace qm::mcp {
namespace {

bool has_type(const Json& value, Schema::Type type) {
  switch (type) {
    case Schema::Type::String: return value.is_string();
    case Schema::Type::Number: return value.is_number() && std::isfinite(value.get<double>());
    // Judged by value and not by how the number is stored: 3.0 is an integer, 3.5 is not.
    case Schema::Type::Integer: return value.is_number() && value.get<double>() == std::trunc(value.get<double>());
    case Schema::Type::Boolean: return value.is_boolean();
    case Schema::Type::Object: return value.is_object();
    case Schema::Type::Array: return value.is_array();
  }
  QM_UNREACHABLE();
}

}  // namespace

// Unset fields are left out, so `Schema{}` becomes an empty object.
Json schema_json(const Schema& schema) {
  Json form = Json::object();
  if (schema.type) form["type"] = word_of(*schema.type);
  if (schema.minimum) form["minimum"] = *schema.minimum;
  if (schema.items) form["items"] = schema_json(*schema.items);
  if (schema.min_items) form["minItems"] = *schema.min_items;
  if (schema.max_items) form["maxItems"] = *schema.max_items;
  return form;
}

bool schema_accepts(const Json& value, const Schema& schema) {
  if (schema.type && !has_type(value, *schema.type)) return false;
  // `minimum` is inclusive and applies to numbers only; a string is accepted whatever the minimum.
  if (value.is_number()) return !schema.minimum || value.get<double>() >= *schema.minimum;
  if (!value.is_array()) return true;
  if (value.size() < schema.min_items.value_or(0) || value.size() > schema.max_items.value_or(SIZE_MAX)) return false;
  // Dereferences `items`, so it may run only after the null check in the return below.
  const auto fits = [&](const Json& element) { return schema_accepts(element, *schema.items); };
  return !schema.items || std::all_of(value.begin(), value.end(), fits);
}

}  // namespace qm::mcp
