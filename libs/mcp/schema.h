#pragma once

#include <cstddef>
#include <optional>

#include "json/fwd.h"

namespace qm::mcp {

/// As much of JSON Schema as the tools' arguments need. `Schema{}` accepts any value.
struct Schema {
  enum class Type { String, Number, Integer, Boolean, Object, Array };

  std::optional<Type> type{};
  std::optional<int> minimum{};
  const Schema* items = nullptr;
  std::optional<std::size_t> min_items{};
  std::optional<std::size_t> max_items{};
};

Json schema_json(const Schema& schema);

bool schema_accepts(const Json& value, const Schema& schema);

}  // namespace qm::mcp
