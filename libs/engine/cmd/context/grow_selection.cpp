// Selecting what touches, or is like, the selection.

#include <set>

#include "engine/cmd/targets.h"
#include "engine/command.h"
#include "engine/edit_context.h"
#include "engine/results.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/core/drawables.h"
#include "model/topology/connected.h"

namespace qm {
namespace {

// Only the edges are replaced. Faces, instances and vertices of the incoming set are kept, so the
// selection grows instead of turning into edges alone.
EntitySet with_bounding_edges(const Entities& entities, EntitySet set) {
  set.edges = selection_edges(set, entities);
  return set;
}

// Goes from the selection to its edges and from those to the faces that share them, one step only.
// With one face of a cube selected, its four edges bring in the four sides, and the opposite face
// stays out.
EntitySet with_connected_faces(const Entities& entities, EntitySet set) {
  for (const EdgeId edge : selection_edges(set, entities)) {
    const auto& faces = entities.edges.at(edge).faces;
    set.faces.insert(faces.begin(), faces.end());
  }
  return set;
}

EntitySet with_all_connected(const Entities& entities, EntitySet set) {
  EntitySet reached;
  for (const EntityId seed : set.ids()) {
    // A seed found by an earlier walk belongs to a piece that is already collected, so each
    // connected piece is walked just once however many of its entities were selected.
    if (reached.contains(seed)) continue;
    for (const EntityId id : connected_selection(entities, seed).ids()) reached.insert(id);
  }
  // Vertices are not taken from the walk: the result keeps exactly the ones that were selected.
  // The move must come after the loop, which still reads `set`.
  reached.vertices = std::move(set.vertices);
  return reached;
}

// Works in two passes, because the tags of the whole selection must be known before any entity can
// be judged. A hidden entity in the set still contributes its tag, but hidden entities are left
// out of the result.
EntitySet all_on_same_tags(const Entities& entities, EntitySet set) {
  std::set<TagId> tags;
  for_each_drawable(entities, [&](auto id, const auto& attrs) {
    if (set.contains(id)) tags.insert(attrs.tag);
  });
  EntitySet found;
  for_each_drawable(entities, [&](auto id, const auto& attrs) {
    if (!attrs.hidden && tags.contains(attrs.tag)) found.insert(id);
  });
  return found;
}

/// An unpainted front counts as a material of its own; an unpainted back does not.
EntitySet all_with_same_materials(const Entities& entities, const EntitySet& set) {
  std::set<std::optional<MaterialId>> materials;
  // Only the fronts of the selected faces supply materials. A material that a selected face
  // carries just on its back is not searched for.
  for (const FaceId face : set.faces) materials.insert(entities.faces.at(face).attrs.front_material);
  for (const InstanceId instance : set.instances) materials.insert(entities.instances.at(instance).material);

  EntitySet found;
  for (const auto& [id, face] : entities.faces) {
    // The first test keeps unpainted backs out. Without it, selecting one unpainted face would put
    // the empty material in the set and match each face with a bare back, even one whose front is
    // painted.
    const bool on_back = face.attrs.back_material && materials.contains(face.attrs.back_material);
    if (!face.attrs.hidden && (on_back || materials.contains(face.attrs.front_material))) found.faces.insert(id);
  }
  for (const auto& [id, instance] : entities.instances) {
    // An instance is compared by its own material, so an unpainted one matches when an unpainted
    // front or instance was selected. Faces inside it are not examined.
    if (!instance.hidden && materials.contains(instance.material)) found.instances.insert(id);
  }
  return found;
}

// The growing function is a template argument, so each instantiation is a plain function with the
// signature the command table expects. A function used here must accept the open entities and a
// set, and return the complete new selection, not just the additions.
template <auto grown>
CommandResult select_grown(Session& session, const Args& args) {
  return select_and_report(session, grown(open_entities(session), QM_TRY(context_targets(session, args))));
}

// Does not go through select_grown because it has one more refusal: a target set of edges or
// vertices alone supplies no material to look for.
CommandResult select_same_material(Session& session, const Args& args) {
  const EntitySet targets = QM_TRY(context_targets(session, args));
  if (targets.faces.empty() && targets.instances.empty()) return args.invalid("select a face, group or component");
  return select_and_report(session, all_with_same_materials(open_entities(session), targets));
}

}  // namespace

// No entry is marked as changing the model, since these commands only replace the selection.
CommandList grow_selection_commands() {
  return {
      {.id = "select_bounding_edges",
       .label = "Bounding Edges",
       .doc = R"({"ids"?: [faces]} — adds the edges bounding the faces → {"selection"})",
       .enabled = no_face_selected_check,
       .run = select_grown<with_bounding_edges>},
      {.id = "select_connected_faces",
       .label = "Connected Faces",
       .doc = R"({"ids"?: [...]} — adds the faces touching the selected edges/faces → {"selection"})",
       .enabled = nothing_selected_check,
       .run = select_grown<with_connected_faces>},
      {.id = "select_all_connected",
       .label = "All Connected",
       .doc = R"({"ids"?: [...]} — everything connected to the selection (like a triple-click) → {"selection"})",
       .enabled = nothing_selected_check,
       .run = select_grown<with_all_connected>},
      {.id = "select_same_tag",
       .label = "All on Same Tag",
       .doc = R"({"ids"?: [...]} — every entity of the active context on the tags of the selection → {"selection"})",
       .enabled = nothing_selected_check,
       .run = select_grown<all_on_same_tags>},
      {.id = "select_same_material",
       .label = "All with Same Material",
       .doc = R"({"ids"?: [...]} — every face/group/component of the active context painted with the selection's )"
              R"(materials → {"selection"})",
       .enabled = nothing_selected_check,
       .run = select_same_material},
  };
}

}  // namespace qm
