/*
 * Reads and writes the attributes that the garden design keeps, on the whole model and on the
 * definition of each proposal's group, and takes proposals away with what belongs to them. Text is
 * read through `design_text`, to which a missing value and one of another type are the same;
 * writes pass through `store_design_value`. Removal works in a fixed order, group, tag, scene,
 * because the tag only goes once no root instance carries it.
 */
#include "engine/cmd/design/dictionary.h"

#include <algorithm>

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/tags.h"
#include "engine/execute.h"
#include "engine/references.h"
#include "engine/results.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/core/tags.h"
#include "model/view/scenes.h"

namespace qm::design {

// The pointer leads into the model's own attributes, so copy the text before anything changes
// them.
const std::string* design_text(const Model& model, const AttributeOwner& owner, std::string_view key) {
  const AttrValue* value = lookup_attribute(model.attributes, owner, kDesignDictionary, key);
  return value ? std::get_if<std::string>(&value->value) : nullptr;
}

EngineResult<> store_design_value(Session& session, const AttributeOwner& owner, std::string_view key,
                                  std::optional<AttrValue> value) {
  QM_TRY(assign_attribute(model_mut(session).attributes, owner, kDesignDictionary, key, std::move(value)));
  return {};
}

EngineResult<> store_design_text(Session& session, const AttributeOwner& owner, std::string_view key,
                                 std::string text) {
  return store_design_value(session, owner, key, AttrValue{std::move(text)});
}

std::string read_chunked_text(const Model& model, const AttributeOwner& owner, std::string_view prefix,
                              std::uint32_t first, std::uint32_t end) {
  std::string text;
  for (std::uint32_t n = first; n < end; ++n) {
    // With prefix "p", first 0 and end 3 the keys are p.0, p.1 and p.2; if p.1 is missing, only
    // p.0 is returned, even though p.2 exists.
    const std::string* piece = design_text(model, owner, std::string(prefix) + "." + std::to_string(n));
    if (!piece) break;
    text += *piece;
  }
  return text;
}

Brief stored_brief(const Model& model) {
  const std::string* text = design_text(model, WholeModel{}, "brief");
  return text ? brief_from_json(*text) : Brief{};
}

bool is_design_proposal(const Model& model, InstanceId instance) {
  const ComponentInstance* record = model.root.instances.get(instance);
  // The mark sits on the definition and only its presence counts, not its type, so two root
  // instances of one marked definition are both proposals.
  return record && lookup_attribute(model.attributes, record->definition, kDesignDictionary, "style");
}

// The ids are gathered into a list of their own, so a caller may remove proposals while walking
// it, as `design_use` does.
std::vector<InstanceId> design_proposals(const Model& model) {
  std::vector<InstanceId> ids;
  for (const auto& [id, instance] : model.root.instances)
    if (lookup_attribute(model.attributes, instance.definition, kDesignDictionary, "style")) ids.push_back(id);
  return ids;
}

EngineResult<InstanceId> proposal_id_arg(std::string_view command, const Session& session, const Json& args) {
  const Json* given = args.is_object() && args.contains("id") ? &args.at("id") : nullptr;
  if (!given) return invalid_params(command, R"(`id` (the proposal's group, "i3") is required)");
  if (given->is_string()) {
    // Text that is no id, the id of an instance that is not a proposal and a value that is not
    // text all end in the same error below.
    if (const auto id = parse_id<InstanceId>(given->get<std::string>()); id && is_design_proposal(session.model, *id))
      return *id;
  }
  return invalid_params(command, fmt::format("`id`: {} is not a design proposal", value_preview(*given)));
}

Json stored_prices(const Model& model) {
  const std::string* text = design_text(model, WholeModel{}, "prices");
  if (!text) return nullptr;
  auto value = json::parse(*text);
  return value ? *std::move(value) : Json(nullptr);
}

bool tag_shown(const Model& model, TagId tag) {
  const Tag* record = get_tag(model.tags, tag);
  return !record || (record->visible && tag_folder_visible(model.tags, record->folder));
}

EngineResult<> remove_design_tag_if_unused(Session& session, TagId tag) {
  const Tag* record = get_tag(session.model.tags, tag);
  if (!record || record->name.size() < 6 || !record->name.starts_with("Design")) return {};
  // A group that is still in the model counts as a user of its own tag, so it must be deleted or
  // dissolved before this is called.
  for (const auto& [id, instance] : session.model.root.instances)
    if (instance.tag == tag) return {};
  QM_TRY(execute_command(session, kTagRemoveCommand, Json{{"tag", id_text(tag)}}));
  return {};
}

EngineResult<> remove_scene_named(Session& session, std::string_view name) {
  const auto& scenes = session.model.scenes.list;
  const auto found = std::ranges::find_if(scenes, [&](const Scene& scene) { return scene.name == name; });
  if (found == scenes.end()) return {};
  // The position is taken before the model is changed; neither the iterator nor the list is used
  // after that.
  const auto index = static_cast<std::size_t>(found - scenes.begin());
  QM_TRY(remove_scene(model_mut(session), index));
  return {};
}

EngineResult<std::string> remove_proposal(Session& session, InstanceId instance) {
  const ComponentInstance* record = session.model.root.instances.get(instance);
  if (!record) return std::string();
  // Tag and name are copied now, because `record` and `definition` must not be relied on once the
  // delete command has run.
  const TagId tag = record->tag;
  const ComponentDefinition* definition = find_definition(session.model, record->definition);
  const std::string name = definition ? definition->name : std::string();
  QM_TRY(execute_command(session, kDeleteCommand, Json{{"ids", Json::array({id_text(instance)})}}));
  QM_TRY(remove_design_tag_if_unused(session, tag));
  QM_TRY(remove_scene_named(session, name));
  return name;
}

Json proposal_summary(const Session& session, InstanceId instance) {
  const Model& model = session.model;
  const ComponentInstance* record = model.root.instances.get(instance);
  if (!record) return nullptr;
  const ComponentDefinition* definition = find_definition(model, record->definition);
  const std::string* style = design_text(model, record->definition, "style");
  const AttrValue* seed = lookup_attribute(model.attributes, record->definition, kDesignDictionary, "seed");
  // A seed that is missing or not an integer is shown as 0.
  const std::int64_t* seed_number = seed ? std::get_if<std::int64_t>(&seed->value) : nullptr;
  const Tag* tag = get_tag(model.tags, record->tag);
  // These entries are kept as JSON text. One that is missing or does not parse becomes null, so it
  // does not cost the rest of the summary.
  const auto parsed = [&](std::string_view key) -> Json {
    const std::string* text = design_text(model, record->definition, key);
    if (!text) return nullptr;
    auto value = json::parse(*text);
    return value ? *std::move(value) : Json(nullptr);
  };
  return Json{{"group", id_text(instance)},
              {"name", definition ? definition->name : std::string()},
              {"style", style ? *style : std::string()},
              {"seed", seed_number ? *seed_number : 0},
              {"tag", tag ? Json(tag->name) : Json(nullptr)},
              {"visible", !record->hidden && tag_shown(model, record->tag)},
              {"figures", parsed("figures")},
              {"sketch", parsed("sketch")}};
}

}  // namespace qm::design
