#pragma once

#include <string_view>

#include "json/fwd.h"

namespace qm::json {

/// The member `key` of `value`, or null when `value` is no object or has none.
const Json* member(const Json& value, std::string_view key);

}  // namespace qm::json
