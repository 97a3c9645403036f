/*
 * Turns a tool's option into JSON and reads on/off values back. `tool_option_to_json` puts the
 * name and label around what `value_json` gives, where the `kind` word tells a reader which other
 * fields to expect.
 */
#include "engine/tool_option.h"

#include "base/overloaded.h"
#include "base/text.h"
#include "engine/references.h"
#include "engine/results.h"

namespace qm {
namespace {

Json value_json(const ToolOptionValue& value) {
  // Each alternative has its own lambda and there is no catch-all, so a new option type needs one
  // here too.
  return match(
      value,
      [](const BoolOption& o) {
        return Json{{"kind", "bool"}, {"value", o.value}};
      },
      [](const CountOption& o) {
        return Json{{"kind", "count"}, {"value", o.value}, {"min", o.min}, {"max", o.max}};
      },
      [](const LengthOption& o) {
        return Json{{"kind", "length"}, {"value", number_to_json(o.value)}, {"text", o.text}};
      },
      [](const ChoiceOption& o) {
        return Json{{"kind", "choice"}, {"value", o.value}, {"choices", o.choices}};
      },
      [](const ListOption& o) {
        return Json{{"kind", "list"}, {"value", o.value}, {"choices", o.choices}};
      });
}

}  // namespace

Json tool_option_to_json(const ToolOption& option) {
  Json json{{"name", option.name}, {"label", option.label}, {"value", value_json(option.value)}};
  // The key is left out, not null, when no modifier sets the option.
  if (option.modifier) json["modifier"] = *option.modifier;
  return json;
}

EngineResult<bool> parse_on_off(std::string_view name, const Json& value) {
  if (value.is_boolean()) return value.get<bool>();
  // Case does not matter: "ON" is read as "on".
  const std::string word = ascii_lower(text_or_empty(value));
  if (word == "on" || word == "true") return true;
  if (word == "off" || word == "false") return false;
  return failed("`{}` takes true or false", name);
}

}  // namespace qm
