/*
 * Turns command arguments into instance ids, instance paths, definitions and behaviours, or into a
 * refusal worded for the caller. The functions only read the session, so a command can run them
 * all before it changes the model. Ids given for targets are checked against the open context,
 * while paths are followed from the root of the model. The definition lookups share one resolver,
 * which tries an id first and a name second.
 */
#include "engine/cmd/components/component_args.h"

#include "engine/cmd/targets.h"
#include "engine/edit_context.h"
#include "engine/session.h"
#include "json/json.h"
#include "model/components/glue.h"
#include "model/core/walk.h"

namespace qm {
namespace {

// An id wins over a name: a definition named "d2" is found by that name only if no definition has
// the id d2. Names are compared exactly, case included.
std::optional<DefinitionId> resolve_definition(const Model& model, const Json& value) {
  // Without this check a value that is no string would go on to the comparison of names.
  if (!value.is_string()) return std::nullopt;
  if (const auto id = parse_id_value<DefinitionId>(value); id && model.definitions.contains(*id)) return id;
  for (const auto& [id, definition] : model.definitions) {
    if (definition.name == text_or_empty(value)) return id;
  }
  return std::nullopt;
}

}  // namespace

// Entities of other kinds are dropped rather than refused, so a selection of two faces and one
// group yields just the group. The emptiness check therefore comes after the filter.
EngineResult<std::vector<InstanceId>> target_instances(const Session& session, const Args& args) {
  std::vector<InstanceId> instances = ids_of_kind<InstanceId>(QM_TRY(args.ids(session)));
  if (instances.empty()) return args.invalid(R"(select a group or component (or pass `ids`: ["i3"]))");
  const Entities& entities = open_entities(session);
  for (const InstanceId id : instances) QM_TRY(require_entity(entities, id));
  return instances;
}

EngineResult<InstancePath> arg_instance_path(const Session& session, const Args& args, std::string_view key) {
  const Json* list = args.find(key);
  if (!list || !list->is_array()) return args.invalid("`{}` must be an array of instance ids from the root", key);
  // The length is checked before the ids are converted, so an oversized list costs no work. The
  // limit itself, `kMaxNestingDepth + 1` ids, is still accepted.
  if (list->size() > kMaxNestingDepth + 1) return args.invalid("`{}` is too deep", key);
  InstancePath path = QM_TRY(args.instance_ids(key, *list));
  if (!resolve_instance_path(session.model, path)) return args.invalid("`{}` does not lead to an instance", key);
  return path;
}

EngineResult<InstancePath> path_to_instance(const Session& session, const Args& args) {
  InstancePath path = QM_TRY(arg_instance_path(session, args, "path"));
  if (path.empty()) return args.invalid("`path` is empty");
  return path;
}

EngineResult<DefinitionId> named_definition(const Session& session, const Args& args) {
  const Json* value = args.find("definition");
  if (!value) return args.invalid("`definition` is required");
  const std::optional<DefinitionId> id = resolve_definition(session.model, *value);
  if (!id) return args.invalid("`definition`: {} is not a definition", value_preview(*value));
  return *id;
}

// Only the selected instances are counted; selected edges or faces beside the one component do not
// matter. An argument that is present but wrong is refused and does not fall back to the
// selection.
EngineResult<DefinitionId> arg_definition(const Session& session, const Args& args) {
  if (args.has("definition")) return named_definition(session, args);
  const std::set<InstanceId>& selected = session.selection.instances;
  if (selected.size() != 1) return args.invalid(R"(select one component (or pass `definition`: "d2"))");
  // The selection holds ids, not pointers, so the instance is looked up again and may be missing.
  const ComponentInstance* instance = open_entities(session).instances.get(*selected.begin());
  if (!instance) return args.invalid("the selected instance is gone");
  return instance->definition;
}

// `base` comes in by value and is returned changed, so a refusal halfway leaves the caller's
// behaviour untouched. Each missing argument keeps the value from `base`.
EngineResult<Behavior> arg_behavior(const Args& args, Behavior base) {
  if (const std::optional<std::string> word = QM_TRY(args.optional_text("glue_to"))) {
    const std::optional<GlueTo> glue_to = parse_glue_to(*word);
    if (!glue_to) return args.must_be("glue_to", "none, any, horizontal, vertical or sloped");
    base.glue_to = *glue_to;
  }
  base.cut_opening = QM_TRY(args.flag_or("cut_opening", base.cut_opening));
  base.always_face_camera = QM_TRY(args.flag_or("always_face_camera", base.always_face_camera));
  base.shadows_face_sun = QM_TRY(args.flag_or("shadows_face_sun", base.shadows_face_sun));
  return base;
}

}  // namespace qm
