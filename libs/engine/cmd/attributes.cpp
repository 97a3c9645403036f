// The named data that callers keep on the model, on definitions and on entities.

#include "model/core/attributes.h"

#include <cmath>
#include <limits>

#include "base/overloaded.h"
#include "base/text.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {
namespace {

// Bounds the recursion of `attr_value_from_json`. The value itself has depth 0, so a number inside
// eight lists has depth 8 and passes, while one inside nine lists is refused.
constexpr int kMaxListDepth = 8;

// Converts one value, and a list item by item through itself. The first item that fails ends the
// whole conversion, so no list is kept in part. The errors do not name the argument;
// `optional_value` puts that in front.
Result<AttrValue> attr_value_from_json(const Json& json, int depth = 0) {
  if (depth > kMaxListDepth) return fail(fmt::format("lists nested deeper than {}", kMaxListDepth));
  if (json.is_null()) return fail("lists cannot hold null");
  if (json.is_boolean()) return AttrValue{json.get<bool>()};
  if (json.is_string()) return AttrValue{json.get<std::string>()};
  if (json.is_number()) {
    // An unsigned number above 9223372036854775807 does not fit the signed 64-bit integer that
    // whole numbers are kept as. It falls through to the double below, which keeps its size but
    // may round its last digits.
    const bool too_large =
        json.is_number_unsigned() && json.get<std::uint64_t>() > std::numeric_limits<std::int64_t>::max();
    if (json.is_number_integer() && !too_large) return AttrValue{json.get<std::int64_t>()};
    if (!std::isfinite(json.get<double>())) return fail("numbers must be finite");
    return AttrValue{json.get<double>()};
  }
  if (!json.is_array()) return fail("values are numbers, text, true/false or lists (not maps)");
  AttrValue::List items;
  for (const Json& item : json) items.push_back(QM_TRY(attr_value_from_json(item, depth + 1)));
  return AttrValue{std::move(items)};
}

// The reverse of `attr_value_from_json`. Lists take the first lambda and recurse; the generic one
// takes every other kind of value, which JSON can hold directly.
Json attr_value_to_json(const AttrValue& value) {
  return match(
      value.value,
      [](const AttrValue::List& items) {
        Json list = Json::array();
        for (const AttrValue& item : items) list.push_back(attr_value_to_json(item));
        return list;
      },
      [](const auto& plain) { return Json(plain); });
}

Json attribute_dict_to_json(const AttributeDictionary& dictionary) {
  Json object = Json::object();
  for (const auto& [key, value] : dictionary) object[key] = attr_value_to_json(value);
  return object;
}

// Tells a missing argument from one of the wrong type: an explicit null is present, so it is
// reported as not a string. The text is returned as given, neither trimmed nor refused when empty.
EngineResult<std::string> required_text(const Args& args, std::string_view key) {
  const auto value = args.values().find(key);
  if (value == args.values().end()) return args.invalid("`{}` is required", key);
  if (!value->is_string()) return args.invalid("`{}`: {} is not a string", key, value_preview(*value));
  return value->get<std::string>();
}

/// An entity without a container in front of it is one of `open`.
std::optional<AttributeOwner> parse_attribute_owner(std::string_view text, Owner open) {
  // The order matters: the word "model" comes first, then a bare definition id, and only then an
  // entity. So "d3" is the definition itself and "d3/i12" an entity inside it.
  if (equal_ignoring_ascii_case(text, "model")) return WholeModel{};
  if (const auto definition = parse_id<DefinitionId>(text)) return *definition;

  Owner container = open;
  if (const std::size_t slash = text.find('/'); slash != text.npos) {
    // A prefix that is no definition id leaves the container empty, which means the root. The next
    // line therefore accepts the root only if the prefix really was "root"; otherwise "x/i12"
    // would quietly mean "root/i12".
    container = {parse_id<DefinitionId>(text.substr(0, slash))};
    if (container.is_root() && text.substr(0, slash) != "root") return std::nullopt;
    text.remove_prefix(slash + 1);
  }
  const std::optional<EntityId> entity = parse_geometry_id(text);
  if (!entity) return std::nullopt;
  return OwnedEntity{container, *entity};
}

EngineResult<AttributeOwner> required_owner(const Session& session, const Args& args) {
  // Checked ahead of `required_text` so that the refusal can show what owners look like.
  if (!args.values().contains("owner"))
    return args.invalid(R"(`owner` is required ("model", "d3", "i12", "root/i12"))");
  const std::string text = QM_TRY(required_text(args, "owner"));
  // An entity without a prefix is looked for in the container that is open for editing, so the
  // same "i12" can mean another entity once a different group is open.
  const std::optional<AttributeOwner> owner = parse_attribute_owner(trim(text), edit_context(session));
  if (!owner) return args.invalid("`owner`: `{}` is not an owner", value_preview(text));
  // Well-formed ids can still name something that is not in the model. Checking here spares each
  // command from doing so.
  if (!attribute_owner_exists(session.model, *owner)) {
    return args.invalid("`owner`: {} does not exist", fmt_attribute_owner(*owner));
  }
  return *owner;
}

/// Where one value is kept.
struct AttributePlace {
  AttributeOwner owner;
  std::string dictionary;
  std::string key;
};

// Reads the owner, the dictionary and the key in that order and reports the first that fails. It
// does not ask whether the dictionary or key exists, since setting may create them and getting
// answers null.
EngineResult<AttributePlace> required_place(const Session& session, const Args& args) {
  AttributePlace place;
  place.owner = QM_TRY(required_owner(session, args));
  place.dictionary = QM_TRY(required_text(args, "dict"));
  place.key = QM_TRY(required_text(args, "key"));
  return place;
}

// An empty result is no error: it tells `set_attribute` to remove the value.
EngineResult<std::optional<AttrValue>> optional_value(const Args& args) {
  const Json* json = args.find("value");
  if (!json) return std::nullopt;
  Result<AttrValue> value = attr_value_from_json(*json);
  if (!value) return args.invalid("`value`: {}", value.error());
  return *std::move(value);
}

CommandResult set_attribute(Session& session, const Args& args) {
  const auto [owner, dictionary, key] = QM_TRY(required_place(session, args));
  std::optional<AttrValue> value = QM_TRY(optional_value(args));

  // Everything that reads the arguments comes before this line, so a bad argument is refused
  // before the model is opened for change.
  Model& model = model_mut(session);
  // Orphans are purged before the new value goes in. The session then keeps the model as it stands
  // after the assignment, and the next purge is given that copy to work from. If the assignment is
  // refused, the kept copy stays as it was.
  purge_orphan_attributes(model, session.without_orphans);
  const auto previous = QM_TRY(assign_attribute(model.attributes, owner, dictionary, key, std::move(value)));
  session.without_orphans = model;
  return Json{{"owner", fmt_attribute_owner(owner)}, {"previous", previous ? attr_value_to_json(*previous) : Json()}};
}

// A missing dictionary or key gives a null value, but a missing owner is refused by
// `required_place`.
CommandResult get_attribute(Session& session, const Args& args) {
  const auto [owner, dictionary, key] = QM_TRY(required_place(session, args));
  const AttrValue* value = lookup_attribute(session.model.attributes, owner, dictionary, key);
  return Json{{"value", value ? attr_value_to_json(*value) : Json()}};
}

// With `dict` only that dictionary is listed. A name that the owner does not have gives an empty
// "dicts" and no error, the same as an owner without attributes.
CommandResult list_attributes(Session& session, const Args& args) {
  const AttributeOwner owner = QM_TRY(required_owner(session, args));
  std::optional<std::string> only;
  if (args.has("dict")) only = QM_TRY(required_text(args, "dict"));

  Json listed = Json::object();
  if (const AttributeDictionaries* dictionaries = attributes_of(session.model.attributes, owner)) {
    for (const auto& [name, dictionary] : *dictionaries) {
      if (!only || name == *only) listed[name] = attribute_dict_to_json(dictionary);
    }
  }
  return Json{{"dicts", listed}, {"owner", fmt_attribute_owner(owner)}};
}

CommandResult delete_attribute_dict(Session& session, const Args& args) {
  const AttributeOwner owner = QM_TRY(required_owner(session, args));
  const std::string dictionary = QM_TRY(required_text(args, "dict"));
  return Json{{"deleted", remove_attribute_dictionary(model_mut(session).attributes, owner, dictionary)}};
}

}  // namespace

// The two commands that write are marked `changes_model`; the two that read are not.
CommandList attribute_commands() {
  return {
      {.id = "set_attribute",
       .label = "Set Attribute",
       .doc = R"({"owner": "model" | "d3" | "i12" | "root/i12", "dict": "my_extension", "key": "steps", "value": )"
              R"(12 | 1.5 | "text" | true | [..] | null (removes)} → {"owner", "previous"})",
       .run = set_attribute,
       .changes_model = true},
      {.id = "get_attribute",
       .label = "Get Attribute",
       .doc = R"({"owner": "i12", "dict": "my_extension", "key": "steps"} → {"value"} (null when absent))",
       .run = get_attribute},
      {.id = "attributes",
       .label = "List Attributes",
       .doc = R"({"owner": "i12", "dict"?: "my_extension"} → {"owner", "dicts": {dict: {key: value}}})",
       .run = list_attributes},
      {.id = "delete_attribute_dict",
       .label = "Delete Attribute Dictionary",
       .doc = R"({"owner": "i12", "dict": "my_extension"} → {"deleted": bool})",
       .run = delete_attribute_dict,
       .changes_model = true},
  };
}

}  // namespace qm
