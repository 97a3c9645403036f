// Reading, changing and purging component definitions.

#include "model/components/definitions.h"

#include "base/text.h"
#include "engine/cmd/components/component_args.h"
#include "engine/command.h"
#include "engine/component_json.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/glue.h"
#include "model/core/assign.h"

namespace qm {
namespace {

/// Instances anywhere in the model may now be glued to faces that no longer suit them.
ModelResult<> change_behavior(Model& model, DefinitionId id, const Behavior& behavior) {
  // The copy serves two purposes: `refresh_glue` is given the state before the change, and the
  // walk runs over containers that do not change while `model` is being written.
  const Model before = model;
  QM_TRY(set_behavior(model, id, behavior));
  for_each_container(before, [&](Owner owner, const Entities&) { refresh_glue(model, before, owner); });
  return {};
}

// Each property is written only if its argument asks for it. The name is handled before the
// description and the behaviour, and the answer is read from the model last, so it shows all the
// changes.
CommandResult component_options(Session& session, const Args& args) {
  const DefinitionId id = QM_TRY(arg_definition(session, args));
  // A copy, not a reference: the calls below write to this very definition, and the later
  // comparisons need the values from before.
  const ComponentDefinition old = *QM_TRY(require_definition(session.model, id));
  const Behavior behavior = QM_TRY(arg_behavior(args, old.behavior));
  // The trimmed name is compared, so " Door " for a definition named "Door" counts as no change
  // and `set_definition_name` is not called.
  if (const auto name = QM_TRY(args.optional_text("name")); name && trim(*name) != old.name) {
    QM_TRY(set_definition_name(model_mut(session), id, trim(*name)));
  }
  if (const auto description = QM_TRY(args.optional_text("description"))) {
    QM_TRY(set_description(model_mut(session), id, *description));
  }
  // Skipping an equal behaviour matters for cost, since `change_behavior` copies the model and
  // visits every container.
  if (behavior != old.behavior) QM_TRY(change_behavior(model_mut(session), id, behavior));
  return definition_json(session.model, id);
}

// Reads the same JSON that `component_options` answers with, but through the const model, so it
// needs no change to be recorded.
CommandResult component_attributes(Session& session, const Args& args) {
  return definition_json(session.model, QM_TRY(arg_definition(session, args)));
}

CommandResult component_list(Session& session, const Args&) {
  // The counts are gathered once for the whole model and handed to `definition_json`, instead of
  // being worked out anew for each definition.
  auto placed = placement_counts(session.model);
  Json definitions = Json::array();
  // The underlying array is reached through `get_ref` because the JSON value itself offers no
  // `reserve`.
  definitions.get_ref<Json::array_t&>().reserve(session.model.definitions.size());
  for (const auto& [id, definition] : session.model.definitions) {
    definitions.push_back(definition_json(session.model, id, placed[id]));
  }
  return Json{{"definitions", std::move(definitions)}};
}

// Requires the argument, unlike `component_options`: falling back to the selected component is not
// offered here. Only instances directly in the open context are looked at, not those nested in
// other groups. If none match, the empty set is still passed on to `select_and_report`.
CommandResult select_instances(Session& session, const Args& args) {
  const DefinitionId definition = QM_TRY(named_definition(session, args));
  EntitySet found;
  for (const auto& [id, instance] : open_entities(session).instances) {
    if (instance.definition == definition) found.instances.insert(id);
  }
  return select_and_report(session, std::move(found));
}

// The purge comes first, because only then is it known whether the definition chosen for placing
// still exists. A choice that was purged is cleared, so `place_definition` does not keep the id of
// a definition that is gone.
CommandResult purge_components(Session& session, const Args&) {
  const std::size_t removed = purge_unused_definitions(model_mut(session));
  std::optional<DefinitionId>& chosen = session.place_definition;
  if (chosen && !session.model.definitions.contains(*chosen)) chosen.reset();
  return Json{{"removed", removed}};
}

}  // namespace

CommandList definition_commands() {
  return {
      {.id = "component_options",
       .label = "Component Options",
       .menu = {"Window", "Component Options"},
       .doc = R"({"definition"?: "d2" or name (default: the selected component), "name"?, "description"?, )"
              R"("glue_to"?: "none"|"any"|"horizontal"|"vertical"|"sloped", "cut_opening"?: bool, )"
              R"("always_face_camera"?: bool, "shadows_face_sun"?: bool} → the definition)",
       .run = component_options,
       .changes_model = true},
      {.id = "component_attributes",
       .label = "Component Attributes",
       .menu = {"Window", "Component Attributes"},
       .doc = R"({"definition"?: "d2" (default: the selected component)} → name, description, guid, behaviour, )"
              R"(instances, bounds)",
       .run = component_attributes},
      {.id = "component_list",
       .label = "List Components",
       .doc = R"({} → every definition in the model ("In Model"): id, name, description, guid, group, instances, )"
              R"(behaviour)",
       .run = component_list},
  };
}

// `select_instances` changes the selection and not the model, so it goes without `changes_model`;
// the purge carries it.
CommandList definition_use_commands() {
  return {
      {.id = "select_instances",
       .label = "Select Instances",
       .doc = R"({"definition": "d2" or name} — selects its instances in the active context)",
       .run = select_instances},
      {.id = "purge_components",
       .label = "Purge Unused Components",
       .doc = R"({} → {"removed": n})",
       .run = purge_components,
       .changes_model = true},
  };
}

}  // namespace qm
