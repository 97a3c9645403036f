/*
 * Copies entities into a small model of their own and pastes them by way of a temporary instance.
 * Capturing groups the targets in a copy of the session's model, makes that group's contents the
 * root, and records the preview, the corner and which instances were glued. Pasting brings the
 * contents in as one definition, places a carrier instance of it, explodes that into loose
 * entities, glues them again and commits. The stored clipboard is shared and constant, so a change
 * to it means replacing it with a new one.
 */
#include "engine/editing/clipboard.h"

#include <string>

#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "io/import/insert.h"
#include "model/components/explode.h"
#include "model/components/glue.h"
#include "model/components/group.h"
#include "model/components/instances.h"
#include "model/core/walk.h"
#include "model/edit/arguments.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

constexpr std::size_t kMaxPreviewSegments = 4000;

/// `model` with nothing at its root but `targets`, which it has in the container of `owner`.
ModelResult<Model> model_of_only(Model model, Owner owner, const EntitySet& targets) {
  // `model` was passed by value, so the grouping leaves the session's own model as it was.
  const InstanceId group = QM_TRY(make_definition_from_entities(model, owner, targets, "Group", DefinitionKind::Group));
  const DefinitionId definition = QM_TRY(require_instance(model, owner, group))->definition;
  model.root = model.definitions.at(definition).entities;
  // This must follow the change of root. Until then the old root still places definitions that the
  // copied entities do not need.
  purge_unused_definitions(model);
  return model;
}

void push_wireframe_edges(const Entities& entities, const Mat4& transform, std::vector<Segment>& lines) {
  for (const auto& [id, edge] : entities.edges) {
    // The limit is for the whole list, which the calls for the root and its instances share. The
    // test comes before each single addition, so the size can reach the limit but not pass it.
    if (lines.size() == kMaxPreviewSegments) return;
    const Segment line = edge_points(entities, id).value();
    lines.push_back({mat4_transform_point(transform, line.a), mat4_transform_point(transform, line.b)});
  }
}

/// The edges at the root and one level down.
std::vector<Segment> wireframe(const Model& contents, const Mat4& transform) {
  std::vector<Segment> lines;
  push_wireframe_edges(contents.root, transform, lines);
  for (const auto& [id, instance] : contents.root.instances) {
    // The instance's transform applies first, then the one that takes the root to the world.
    push_wireframe_edges(contents.definitions.at(instance.definition).entities, transform * instance.transform, lines);
  }
  return lines;
}

/// Whether `present` has, under the id of each record of `copied`, one of the same name for which `alike` holds.
template <class Records, class Alike>
bool has_all_of(const Records& present, const Records& copied, Alike alike) {
  for (const auto& [id, record] : copied) {
    const auto* found = present.get(id);
    if (!found || found->name != record.name || !alike(id, *found, record)) return false;
  }
  return true;
}

/// Whether the ids in the clipboard still name the same things. Every group is called "Group", so a definition whose
/// id may have gone to another must also hold the same.
bool ids_still_hold(const Session& session, const EntityClipboard& clipboard) {
  // Only the session's own clipboard hears of freed ids.
  const bool followed =
      &clipboard == session.clipboard.get() && clipboard.document_generation == session.document_generation;
  // Up to the last kept id a definition passes by its name, even if it has been edited since the
  // copy, and the paste then shows the edited one. With a last kept id of 7, definition 5 needs
  // only its name, while 9 must also hold equal entities. A clipboard from another document has
  // all its definitions compared in full.
  const auto same_contents = [&](DefinitionId id, const ComponentDefinition& a, const ComponentDefinition& b) {
    return (followed && id <= clipboard.last_kept_definition) || a.entities == b.entities;
  };
  const auto by_name_alone = [](const auto&...) { return true; };
  const Model& model = session.model;
  return has_all_of(model.definitions, clipboard.contents.definitions, same_contents) &&
         has_all_of(model.materials.materials, clipboard.contents.materials.materials, by_name_alone) &&
         has_all_of(model.tags.tags, clipboard.contents.tags.tags, by_name_alone);
}

/// A new group definition of the clipboard's contents, in the ids of the session's model.
EngineResult<DefinitionId> adopt_contents(Session& session, const EntityClipboard& clipboard) {
  constexpr std::string_view kName = "Paste";
  Model& model = model_mut(session);
  // The copied root refers to definitions, materials and tags by id. While those ids hold, it can
  // be stored as it stands and its instances share the definitions already in the model. Otherwise
  // the contents go through the import as a foreign model would.
  if (ids_still_hold(session, clipboard)) {
    return store_definition(model, {.name = std::string(kName), .is_group = true, .entities = clipboard.contents.root});
  }
  std::vector<std::string> warnings;
  const auto imported = import_as_component(model, clipboard.contents, kName, DefinitionKind::Group, {}, warnings);
  if (!imported) return failed("paste: {}", imported.error().message());
  return *imported;
}

/// Glues the copies of what was glued to the faces that they have landed on, so that windows cut their openings again.
EngineResult<> glue_again(Session& session, const EntityClipboard& clipboard, const std::set<InstanceId>& copies) {
  // Flags and copies are paired by position alone, both in ascending order of id. The pairing
  // therefore relies on the paste giving the copies ids in the same order as the originals.
  QM_CHECK(copies.size() == clipboard.was_glued.size());
  const Owner owner = edit_context(session);
  auto was_glued = clipboard.was_glued.begin();
  for (const InstanceId id : copies) {
    // The iterator advances in the condition, so it moves on for a copy that was not glued as
    // well.
    if (*was_glued++) QM_TRY(glue_to_face(session.model, owner, id, find_glue_face(session.model, owner, id)));
  }
  return {};
}

}  // namespace

EngineResult<> capture_clipboard(Session& session, const EntitySet& targets) {
  EntityClipboard clipboard{.contents = QM_TRY(model_of_only(session.model, edit_context(session), targets)),
                            .source_transform = edit_context_transform(session),
                            .document_generation = session.document_generation,
                            .last_kept_definition = DefinitionId{session.model.next_definition}};
  clipboard.preview_segments = wireframe(clipboard.contents, clipboard.source_transform);
  // The flags are read from the originals in the open context, so every instance in `targets` must
  // exist there.
  for (const InstanceId id : targets.instances) {
    clipboard.was_glued.push_back(open_entities(session).instances.at(id).glued_to.has_value());
  }
  const Aabb box = model_bounds(clipboard.contents);
  // Contents without any extent have no corner, and the origin of the context is used instead.
  clipboard.min_corner =
      box.empty() ? context_to_world(session, {}) : aabb_transform(box, clipboard.source_transform).min;
  QM_TRY(require_finite(clipboard.min_corner));
  // Every step that can be refused comes before this one, so a failed copy leaves the previous
  // clipboard in place.
  session.clipboard = std::make_shared<const EntityClipboard>(std::move(clipboard));
  return {};
}

void note_freed_definition_ids(Session& session) {
  const DefinitionId last_in_use{session.model.next_definition};
  // The mark only ever goes down. After a copy at 12 and an undo to 9 it becomes 9, and it stays
  // there when new definitions later raise the count to 15, because 10 to 12 may by then name
  // other things.
  if (!session.clipboard || session.clipboard->last_kept_definition <= last_in_use) return;
  EntityClipboard noted = *session.clipboard;
  noted.last_kept_definition = last_in_use;
  session.clipboard = std::make_shared<const EntityClipboard>(std::move(noted));
}

Refusal empty_clipboard_check(const Session& session) {
  return session.clipboard ? std::nullopt : Refusal("the clipboard is empty (Edit > Copy)");
}

EngineResult<std::shared_ptr<const EntityClipboard>> require_clipboard(const Session& session) {
  if (const Refusal refusal = empty_clipboard_check(session)) return fail(failed_error(*refusal));
  // The caller shares ownership, so its clipboard lives on even if the session replaces its own
  // meanwhile.
  return session.clipboard;
}

EngineResult<std::vector<EntityId>> paste_clipboard(Session& session, const EntityClipboard& clipboard,
                                                    const Vec3& offset) {
  QM_TRY(require_finite(offset));
  const std::optional<Mat4> to_context = mat4_inverse(edit_context_transform(session));
  if (!to_context) return failed("the open group or component cannot be pasted into (degenerate transform)");
  // Read from right to left: contents to world, the offset in the world, world to open context.
  // With a context moved by 10 along x for both copy and paste and an offset of 5, a point at x =
  // 1 goes to 11, then 16, then 6.
  const Mat4 placement = *to_context * mat4_translation(offset) * clipboard.source_transform;
  // Tested before anything is adopted, so a placement that overflows leaves the model untouched.
  if (!mat4_is_finite(placement)) return fail(ModelError::non_finite());

  const Owner owner = edit_context(session);
  const DefinitionId definition = QM_TRY(adopt_contents(session, clipboard));
  const InstanceId carrier = QM_TRY(add_instance(session.model, owner, definition, placement));
  const std::vector<EntityId> pasted = QM_TRY(explode_instance(session.model, owner, carrier));
  EntitySet copies = EntitySet::of(pasted);
  QM_TRY(glue_again(session, clipboard, copies.instances));
  // The commit consumes the set of copies, so the gluing, which reads its instances, has to come
  // first.
  commit_change(session, std::move(copies));
  return pasted;
}

}  // namespace qm
