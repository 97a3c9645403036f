/*
 * Keeps a session's selection of entities, annotations and section plane, and reports it as JSON.
 * Changes end in commit_change, which stores the new selection, drops ids that no longer exist,
 * raises the revision and then tells the host. combine_selection only computes a new set, which
 * the caller still has to commit.
 */
#include "engine/selection.h"

#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/session.h"
#include "model/core/tags.h"
#include "model/view/sections.h"

namespace qm {
namespace {

template <class Set, class Id>
Set combined(Set selection, SelectOp op, std::span<const Id> picked) {
  // Replace empties the set and then inserts like Add. Toggling e5 and e7 on {e3, e5} gives {e3,
  // e7}; an id picked twice in one toggle ends as it began.
  if (op == SelectOp::Replace) selection = {};
  for (const Id id : picked) {
    if (op == SelectOp::Remove || (op == SelectOp::Toggle && selection.contains(id))) {
      selection.erase(id);
    } else {
      selection.insert(id);
    }
  }
  return selection;
}

}  // namespace

void commit_change(Session& session, EntitySet selection, std::set<AnnotationId> annotations) {
  session.selection = std::move(selection);
  session.selected_annotations = std::move(annotations);
  session.selected_section.reset();
  // Purging comes before the revision and the notice, so the host is told only once the selection
  // is consistent. The revision rises even if the selection is the same as before.
  purge_selection(session);
  ++session.revision;
  notify_host(session);
}

void purge_selection(Session& session) {
  const auto keep_existing = [](auto& ids, const auto& store) {
    std::erase_if(ids, [&](auto id) { return !store.contains(id); });
  };
  // Entities are checked against the context that is open for editing, so ids from another context
  // go unless the same id exists here. Annotations belong to the whole model.
  const Entities& entities = open_entities(session);
  keep_existing(session.selection.vertices, entities.vertices);
  keep_existing(session.selection.edges, entities.edges);
  keep_existing(session.selection.faces, entities.faces);
  keep_existing(session.selection.instances, entities.instances);
  keep_existing(session.selected_annotations, session.model.annotations.items);
}

Json selection_json(const Session& session) {
  Json answer{{"selection", session.selection}};
  if (!session.selected_annotations.empty()) answer["annotations"] = session.selected_annotations;
  return answer;
}

Json select_and_report(Session& session, EntitySet selection, std::set<AnnotationId> annotations) {
  commit_change(session, std::move(selection), std::move(annotations));
  return selection_json(session);
}

bool nothing_selected(const Session& session) {
  return session.selection.empty() && session.selected_annotations.empty();
}

// purge_selection leaves the section plane alone, so a plane that has since been deleted is caught
// here and reads as none.
std::optional<SectionId> selected_section_plane(const Session& session) {
  const std::optional<SectionId>& id = session.selected_section;
  return id && section_plane_by_id(session.model.sections, *id) ? id : std::nullopt;
}

std::set<AnnotationId> shown_labels(const Session& session) {
  const Model& model = session.model;
  std::set<AnnotationId> labels;
  for (const auto& [id, annotation] : model.annotations.items) {
    // Guides are annotations too but are no labels, so they are left out even when visible.
    const bool label =
        !std::holds_alternative<GuideLine>(annotation.kind) && !std::holds_alternative<GuidePoint>(annotation.kind);
    if (label && !annotation.hidden && tag_visible(model.tags, annotation.tag)) labels.insert(id);
  }
  return labels;
}

// A pick inside the selection stands for all of it; a pick outside stands for itself alone, and
// the selection stays as it is.
std::vector<EntityId> with_selection_if_part(const Session& session, EntityId picked) {
  return session.selection.contains(picked) ? session.selection.ids() : std::vector{picked};
}

EntitySet combine_selection(EntitySet selection, SelectOp op, std::span<const EntityId> picked) {
  return combined(std::move(selection), op, picked);
}

std::set<AnnotationId> combine_selection(std::set<AnnotationId> selection, SelectOp op,
                                         std::span<const AnnotationId> picked) {
  return combined(std::move(selection), op, picked);
}

}  // namespace qm
