/*
 * Counts what the selection holds in one pass over its instances and, up to the first hit, its
 * edges. The result is cached with the document under the session's revision, so the many entries
 * that ask share one count.
 */
#include "ui/menus/selection_counts.h"

#include <algorithm>

#include "engine/edit_context.h"
#include "ui/app/cached.h"
#include "ui/app/gui_app.h"

namespace qm::ui {
namespace {

struct CountedSelection {
  Cached<SelectionCounts> counts;
};

SelectionCounts count_selection(const Session& session) {
  const EntitySet& selection = session.selection;
  const Entities& entities = open_entities(session);
  // Locked instances and components start at zero and are counted below.
  SelectionCounts counts{selection.edges.size(), selection.faces.size(), selection.instances.size()};
  for (const InstanceId id : selection.instances) {
    const ComponentInstance* instance = instance_by_id(entities, id);
    // An id without an instance in the open entities still counts among the instances, but not as
    // locked or as a component.
    if (!instance) continue;
    const ComponentDefinition* definition = session.model.definitions.get(instance->definition);
    if (instance->locked) ++counts.locked;
    // Groups have definitions too, so they must be told apart here.
    if (definition && !definition->is_group) ++counts.components;
  }
  counts.has_curve = std::ranges::any_of(selection.edges, [&](EdgeId id) {
    const Edge* edge = edge_by_id(entities, id);
    return edge && edge->curve;
  });
  return counts;
}

}  // namespace

const SelectionCounts& selection_counts(const GuiApp& app) {
  const Session& session = app.session;
  return app.document_state<CountedSelection>().counts.get(session.revision, [&] { return count_selection(session); });
}

}  // namespace qm::ui
