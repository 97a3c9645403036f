#include "engine/selection.h"

#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"

namespace qm {

void commit_change(Session& session, EntitySet selection) {
  session.selection = std::move(selection);
  session.selected_section.reset();
  purge_selection(session);
  ++session.revision;
  notify_host(session);
}

void purge_selection(Session& session) {
  const auto keep_existing = [](auto& ids, const auto& store) {
    std::erase_if(ids, [&](auto id) { return !store.contains(id); });
  };
  const Entities& entities = open_entities(session);
  keep_existing(session.selection.vertices, entities.vertices);
  keep_existing(session.selection.edges, entities.edges);
  keep_existing(session.selection.faces, entities.faces);
  keep_existing(session.selection.instances, entities.instances);
}

Json selection_json(const Session& session) { return {{"selection", session.selection}}; }

Json select_and_report(Session& session, EntitySet selection) {
  commit_change(session, std::move(selection));
  return selection_json(session);
}

std::vector<EntityId> with_selection_if_part(const Session& session, EntityId picked) {
  return session.selection.contains(picked) ? session.selection.ids() : std::vector{picked};
}

EntitySet combine_selection(EntitySet selection, SelectOp op, std::span<const EntityId> picked) {
  if (op == SelectOp::Replace) return EntitySet::of(picked);
  for (const EntityId id : picked) {
    if (op == SelectOp::Remove || (op == SelectOp::Toggle && selection.contains(id))) {
      selection.erase(id);
    } else {
      selection.insert(id);
    }
  }
  return selection;
}

}  // namespace qm
