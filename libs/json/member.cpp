/*
 * Looks up a key without copying: the pointer leads into the given value and holds only while that
 * member exists.
 */
#include "json/member.h"

#include <nlohmann/json.hpp>

namespace qm::json {

const Json* member(const Json& value, std::string_view key) {
  if (!value.is_object()) return nullptr;
  const auto found = value.find(key);
  return found == value.end() ? nullptr : &*found;
}

}  // namespace qm::json
