#pragma once

#include <nlohmann/json_fwd.hpp>

namespace qm {

/// A JSON value. Objects keep their keys in byte order, and integers stay apart from floating numbers.
/// Headers that only pass values along include this file; code that looks inside one includes json/json.h.
using Json = nlohmann::json;

}  // namespace qm
