#pragma once

#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "engine/args.h"
#include "engine/error.h"
#include "model/core/entity_set.h"

// What a command acts on: its `ids`, else its `id`, else the selection. Each reader fails when that is nothing.
namespace qm {

/// The ids as they were given. They need not exist.
EngineResult<std::vector<EntityId>> require_targets(const Session& session, const Args& args);

/// The same, with the annotations named among them or selected beside them.
EngineResult<EntitiesAndAnnotations> require_targets_and_annotations(const Session& session, const Args& args);

/// The same as a set; all must exist in the open context.
EngineResult<EntitySet> targets_or_selection(const Session& session, const Args& args);

/// Those of them that exist in the open context.
EngineResult<EntitySet> context_targets(const Session& session, const Args& args);

/// The face that the argument `key` names, if there is that argument. The face need not exist.
EngineResult<std::optional<FaceId>> optional_face(const Args& args, std::string_view key);

/// Refuses with "no face selected".
Refusal no_face_selected_check(const Session& session);

/// The ids of one kind, in their order.
template <class Key>
std::vector<Key> ids_of_kind(std::span<const EntityId> ids) {
  std::vector<Key> found;
  for (const EntityId& id : ids) {
    if (const Key* key = std::get_if<Key>(&id)) found.push_back(*key);
  }
  return found;
}

}  // namespace qm
