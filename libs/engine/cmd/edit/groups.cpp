// Making, exploding, opening and closing groups.

#include "engine/cmd/edit/edit.h"
#include "engine/cmd/edit/make_component.h"
#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/explode.h"
#include "model/components/group.h"
#include "model/core/id_lists.h"

namespace qm {
namespace {

CommandResult make_group(Session& session, const Args& args) {
  // The targets must belong to the open context, because the new definition is made for that same
  // owner. `make_component` calls the same function with another kind and then sets more on the
  // result.
  const EntitySet targets = QM_TRY(targets_or_selection(session, args));
  const InstanceId group = QM_TRY(make_definition_from_entities(model_mut(session), edit_context(session), targets,
                                                                "Group", DefinitionKind::Group));
  commit_change(session, {.instances = {group}});
  return Json{{"instance", group}};
}

CommandResult explode(Session& session, const Args& args) {
  // Only the instances among the targets are kept, so loose edges and faces in a mixed selection
  // are left alone.
  const std::vector<InstanceId> instances = ids_of_kind<InstanceId>(QM_TRY(require_targets(session, args)));
  // The lock check covers the whole list before the model is touched, so one locked instance stops
  // the command with nothing exploded.
  QM_TRY(ensure_unlocked(session, instances));
  std::vector<EntityId> made;
  // Each exploded instance yields its own list of entities. They are joined into one, which is
  // both handed to `commit_change` and returned to the caller.
  for (const auto& contents : QM_TRY(explode_instances(model_mut(session), edit_context(session), instances))) {
    append_ids(made, contents);
  }
  // Targets without a group or component among them get this far with an empty list, explode
  // nothing and are answered here.
  if (made.empty()) return args.invalid("select a group or component");
  commit_change(session, EntitySet::of(made));
  return Json{{"ids", made}};
}

EngineResult<InstanceId> instance_to_open(const Session& session, const Args& args) {
  std::optional<EntityId> chosen;
  // A given `id` wins over the selection. The selection is only looked at without one, and only
  // when it holds a single entity.
  if (const Json* id = args.find("id")) {
    chosen = parse_geometry_id_value(*id);
    if (!chosen) return args.invalid("`id`: {} is not an instance id", value_preview(*id));
  } else if (session.selection.size() == 1) {
    chosen = session.selection.ids().front();
  }
  // An id can be readable and still be of the wrong kind: "f12" parses as a face, fails this test
  // and gets the general message below, as do an empty selection and a single selected edge.
  if (chosen && std::holds_alternative<InstanceId>(*chosen)) return std::get<InstanceId>(*chosen);
  return args.invalid(R"(select one group or component (or pass `id`: "i3"))");
}

CommandResult edit_group(Session& session, const Args& args) {
  // The path is read after the context has opened, so the answer already includes the instance
  // just entered.
  QM_TRY(open_edit_context(session, QM_TRY(instance_to_open(session, args))));
  return Json{{"path", session.edit_path}};
}

// An empty edit path means the top level, which has nothing around it to return to.
Refusal can_close_group(const Session& session) {
  return session.edit_path.empty() ? Refusal("not editing a group or component") : std::nullopt;
}

CommandResult close_group(Session& session, const Args&) {
  // Closing can fail with its own error, so the command does not rely on `can_close_group` having
  // been asked first.
  QM_TRY(close_edit_context(session));
  return Json{{"path", session.edit_path}};
}

}  // namespace

CommandList group_commands() {
  // The record for `make_component` comes from its own source file and is placed in this list next
  // to `make_group`.
  return {
      {.id = "make_group",
       .label = "Make Group",
       .menu = {"Edit", "Make Group"},
       .doc = R"({"ids"?: [...]} → {"instance": "i3"})",
       .run = make_group,
       .changes_model = true},
      make_component_command(),
      {.id = kExplodeCommand,
       .label = "Explode",
       .menu = {"Edit", "Explode"},
       .doc = R"({"ids"?: ["i3"]} → {"ids": [...]})",
       .run = explode,
       .changes_model = true},
      {.id = "edit_group",
       .label = "Edit Group/Component",
       .aliases = {"edit_component", "open_group"},
       .doc = R"({"id"?: "i3"} — open an instance of the active context (default: the single selected one))",
       .run = edit_group},
      {.id = "close_group",
       .label = "Close Group or Component",
       .menu = {"Edit", "Close Group or Component"},
       .doc = "{}",
       .enabled = can_close_group,
       .run = close_group},
  };
}

}  // namespace qm
