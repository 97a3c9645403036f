/*
 * Carries out the four modes of the eraser on entities of the open context. Hiding and softening
 * only set flags and leave the selection alone, while erasing removes entities and then cleans up
 * the selection.
 */
#include "engine/editing/erasing.h"

#include "base/overloaded.h"
#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/definitions.h"
#include "model/core/drawables.h"

namespace qm {
namespace {

// Soft and smooth are set together. The count includes edges that already had the value, and
// passes over ids that are not edges or no longer exist.
std::size_t set_soft_flags(Session& session, std::span<const EntityId> ids, bool soft) {
  Entities& entities = open_entities_mut(session);
  std::size_t count = 0;
  for (const EntityId& id : ids) {
    const EdgeId* edge_id = std::get_if<EdgeId>(&id);
    Edge* edge = edge_id ? entities.edges.get_mut(*edge_id) : nullptr;
    if (!edge) continue;
    edge->attrs.soft = edge->attrs.smooth = soft;
    ++count;
  }
  return count;
}

}  // namespace

std::vector<EntityId> without_locked(const Session& session, std::span<const EntityId> ids) {
  const Entities& entities = open_entities(session);
  std::vector<EntityId> unlocked;
  for (const EntityId& id : ids) {
    const InstanceId* instance_id = std::get_if<InstanceId>(&id);
    const ComponentInstance* instance = instance_id ? entities.instances.get(*instance_id) : nullptr;
    // Only an instance that is found and locked is dropped. Other kinds, and ids that name
    // nothing, pass through.
    if (!instance || !instance->locked) unlocked.push_back(id);
  }
  return unlocked;
}

std::size_t set_hidden_flags(Session& session, std::span<const EntityId> ids, bool hidden) {
  Entities& entities = open_entities_mut(session);
  const auto set_flag = [&](auto drawable) {
    const auto* record = store_of(entities, drawable).get(drawable);
    // What is right already stays shared with the undo history.
    if (record && attrs_of(*record).hidden != hidden)
      attrs_of(store_of(entities, drawable).at_mut(drawable)).hidden = hidden;
    // Found, not changed, is what counts: hiding three edges of which two are hidden already gives
    // 3, and an id listed twice counts twice. Vertices have no such flag and add nothing.
    return record != nullptr;
  };
  std::size_t count = 0;
  for (const EntityId id : ids) count += match(id, set_flag, [](VertexId) { return false; });
  return count;
}

EngineResult<std::size_t> erase_by_ids(Session& session, std::span<const EntityId> ids, EraseMode mode) {
  if (mode == EraseMode::Hide) return set_hidden_flags(session, ids, true);
  // Hiding has been dealt with above, so what is left besides erasing is Soften or Unsoften.
  if (mode != EraseMode::Erase) return set_soft_flags(session, ids, mode == EraseMode::Soften);
  const std::vector<EntityId> unlocked = without_locked(session, ids);
  const std::size_t count = QM_TRY(erase_with_unplaced_groups(model_mut(session), edit_context(session), unlocked));
  // This must come after the erasing, as the selection may still name entities that are now gone.
  purge_selection(session);
  return count;
}

}  // namespace qm
