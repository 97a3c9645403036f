#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "engine/error.h"
#include "json/fwd.h"

namespace qm {

struct BoolOption {
  bool value;
};

struct CountOption {
  std::uint32_t value;
  std::uint32_t min;
  std::uint32_t max;
};

struct LengthOption {
  double value;      ///< Inches.
  std::string text;  ///< As the tool shows it.
};

/// One of the tool's own words.
struct ChoiceOption {
  std::string value;
  std::vector<std::string> choices;
};

/// One of some names from the model, such as those of its tags.
struct ListOption {
  std::string value;
  std::vector<std::string> choices;
};

using ToolOptionValue = std::variant<BoolOption, CountOption, LengthOption, ChoiceOption, ListOption>;

/// A setting of the active tool, which the window shows and callers can change.
struct ToolOption {
  std::string name;  ///< What `set_option` takes.
  std::string label;
  ToolOptionValue value;
  std::optional<std::string> modifier{};  ///< The key that also sets it, such as "Alt".
};

Json tool_option_to_json(const ToolOption& option);

/// Reads the value of the on/off option `name`: a boolean, "on", "off", "true" or "false".
EngineResult<bool> parse_on_off(std::string_view name, const Json& value);

}  // namespace qm
