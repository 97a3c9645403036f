/*
 * Works out what a command acts on and gives one shared error when that is nothing. The readers
 * differ in how they treat ids that the open context lacks: require_targets passes them on,
 * targets_or_selection leaves them to collect_targets, and context_targets drops them.
 */
#include "engine/cmd/targets.h"

#include "engine/edit_context.h"
#include "engine/editing/transforms.h"
#include "engine/references.h"
#include "engine/session.h"

namespace qm {
namespace {

CommandFailure no_targets(const Args& args) {
  return args.invalid("nothing selected (pass `ids` or select something)");
}

}  // namespace

EngineResult<std::vector<EntityId>> require_targets(const Session& session, const Args& args) {
  std::vector<EntityId> ids = QM_TRY(args.ids(session));
  if (ids.empty()) return no_targets(args);
  return ids;
}

EngineResult<EntitiesAndAnnotations> require_targets_and_annotations(const Session& session, const Args& args) {
  EntitiesAndAnnotations targets = QM_TRY(args.ids_and_annotations(session));
  if (targets.empty()) return no_targets(args);
  return targets;
}

EngineResult<EntitySet> targets_or_selection(const Session& session, const Args& args) {
  return collect_targets(session, QM_TRY(require_targets(session, args)));
}

EngineResult<EntitySet> context_targets(const Session& session, const Args& args) {
  std::vector<EntityId> ids = QM_TRY(args.ids(session));
  const Entities& entities = open_entities(session);
  // Filtering comes before the empty test, so ids that all lie outside the open context also give
  // the "nothing selected" error. If one of three is inside, the command goes on with that one.
  std::erase_if(ids, [&](EntityId id) { return !entity_exists(entities, id); });
  if (ids.empty()) return no_targets(args);
  return EntitySet::of(ids);
}

EngineResult<std::optional<FaceId>> optional_face(const Args& args, std::string_view key) {
  const Json* value = args.find(key);
  if (!value) return std::nullopt;
  const std::optional<FaceId> face = parse_id_value<FaceId>(*value);
  if (!face) return args.invalid(R"(`{}`: {} is not a face id like "f12")", key, value_preview(*value));
  return face;
}

Refusal no_face_selected_check(const Session& session) {
  // A text refuses the command, and an empty value lets it run.
  return session.selection.faces.empty() ? Refusal("no face selected") : std::nullopt;
}

}  // namespace qm
