#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <variant>
#include <vector>

#include "model/core/shared_map.h"

namespace qm {

/// One value of an attribute dictionary.
struct AttrValue {
  using List = std::vector<AttrValue>;
  std::variant<bool, std::int64_t, double, std::string, List> value;
  bool operator==(const AttrValue&) const = default;
};

/// Values by key.
using AttributeDictionary = std::map<std::string, AttrValue, std::less<>>;

/// The dictionaries of one owner, by name.
using AttributeDictionaries = std::map<std::string, AttributeDictionary, std::less<>>;

/// All dictionaries of a model, by the key of their owner ("model", "d12", "root/f7"). Operations are in attributes.h.
using Attributes = SharedMap<std::string, AttributeDictionaries>;

}  // namespace qm
