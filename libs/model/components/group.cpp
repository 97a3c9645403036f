/*
 * Moves chosen entities of a container into a new definition and puts one instance of it in their
 * place. The work goes in stages: choose and check, copy everything into an Extract, clear the
 * originals, store the definition, then hand over what the model keeps under the old ids. The
 * Extract's map from originals to copies links the stages: it joins the copied edges, faces and
 * glue, and later drives the handover.
 */
#include "model/components/group.h"

#include <algorithm>
#include <unordered_map>

#include "model/components/heirs.h"
#include "model/components/instances.h"
#include "model/core/instance_path.h"
#include "model/core/names.h"
#include "model/core/nesting.h"
#include "model/edit/curves.h"
#include "model/edit/edit_frame.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

/// The chosen faces, edges and instances that exist, and the edges of those faces.
EntitySet movable_entities(const Entities& entities, const EntitySet& chosen) {
  EntitySet movable;
  for (const EntityId id : chosen.ids()) {
    // Loose vertices are passed over; the ends of the chosen edges are copied along with those
    // edges.
    if (!std::holds_alternative<VertexId>(id) && entity_exists(entities, id)) movable.insert(id);
  }
  for (const FaceId face : movable.faces) {
    for_each_use(entities.faces.at(face), [&](EdgeUse use) { movable.edges.insert(use.edge); });
  }
  return movable;
}

// Fails when the new definition would nest too deeply. It adds one level itself: holding an
// instance whose definition measures 3 it has depth 4, and in an owner at depth 2 the sum tested
// is 6.
ModelResult<> require_room_for_a_level(const Model& model, Owner owner, const Entities& entities,
                                       const EntitySet& chosen) {
  NestingGauge gauge(model);
  int depth = 1;
  for (const InstanceId id : chosen.instances) {
    depth = std::max(depth, 1 + QM_TRY(gauge.measure(entities.instances.at(id).definition)).depth);
  }
  if (owner_depth(model, owner) + depth > kMaxNestingDepth) return fail(ModelError::nesting_too_deep());
  return {};
}

/// Some entities in a container of their own, record for record.
struct Extract {
  Entities entities;
  /// The id of each original, and of its copy.
  std::unordered_map<EntityId, EntityId> copies;

  template <class Key>
  Key copy_of(Key original) const {
    return std::get<Key>(copies.at(original));
  }
};

ModelResult<> copy_edge(Extract& extract, const Entities& source, EdgeId id) {
  const Edge& edge = source.edges.at(id);
  for (const VertexId end : edge.v) {
    // A vertex shared by several edges is copied once, so the copies stay joined.
    if (extract.copies.contains(end)) continue;
    QM_TRY(require_entity(source, end));
    extract.copies[end] = insert_vertex(extract.entities, source.vertices.at(end).position);
  }
  const EdgeId copy =
      QM_TRY(add_edge_between(extract.entities, extract.copy_of(edge.v[0]), extract.copy_of(edge.v[1]), edge.attrs));
  extract.copies[id] = copy;
  return {};
}

// Edges go first because faces look up their copies, and faces precede instances because glue is
// translated through the copied faces.
ModelResult<Extract> extract_entities(const Entities& source, const EntitySet& chosen) {
  Extract extract;
  for (const EdgeId id : chosen.edges) QM_TRY(copy_edge(extract, source, id));
  copy_curves_of_set(extract.entities, source, chosen.edges, Mat4());
  for (const FaceId id : chosen.faces) {
    Face face = source.faces.at(id);
    for_each_loop(face, [&](Loop& loop) {
      for (EdgeUse& use : loop) use.edge = extract.copy_of(use.edge);
    });
    extract.copies[id] =
        insert_face(extract.entities, std::move(face.outer), std::move(face.inner), face.plane, face.attrs);
  }
  for (const InstanceId id : chosen.instances) {
    ComponentInstance instance = source.instances.at(id);
    const bool face_comes_along = instance.glued_to && chosen.faces.contains(*instance.glued_to);
    // A face that stays behind is outside the new container, so glue to it is dropped.
    instance.glued_to = face_comes_along ? std::optional(extract.copy_of(*instance.glued_to)) : std::nullopt;
    const InstanceId copy = QM_TRY(insert_instance(extract.entities, std::move(instance)));
    extract.copies[id] = copy;
  }
  return extract;
}

ModelResult<> clear_moved_entities(Entities& entities, const EntitySet& moved) {
  return run_edit(entities, [&]() -> ModelResult<> {
    // Faces go before edges, so that an edge which bounded only moved faces is unused by the time
    // it is looked at. One that still bounds a remaining face stays, and then exists on both
    // sides.
    for (const FaceId id : moved.faces) remove_face(entities, id);
    for (const EdgeId id : moved.edges) remove_edge_if_unused(entities, id);
    for (const InstanceId id : moved.instances) entities.instances.remove(id);
    return {};
  });
}

}  // namespace

ModelResult<InstanceId> make_definition_from_entities(Model& model, Owner owner, const EntitySet& chosen,
                                                      std::string_view name, DefinitionKind kind) {
  // The name, the selection and the depth are checked and the copy is completed before the first
  // change to the model. `source` is not used after that, since the write access below may replace
  // the container.
  std::string clean_name = QM_TRY(validate_name(name));
  const Entities& source = *QM_TRY(entities_of(model, owner));
  const EntitySet moving = movable_entities(source, chosen);
  if (moving.empty()) return fail(ModelError::empty_selection());
  QM_TRY(require_room_for_a_level(model, owner, source, moving));
  Extract extract = QM_TRY(extract_entities(source, moving));

  QM_TRY(clear_moved_entities(*QM_TRY(entities_of_mut(model, owner)), moving));
  ComponentDefinition definition{.name = std::move(clean_name), .is_group = kind == DefinitionKind::Group};
  definition.entities = std::move(extract.entities);
  const DefinitionId id = QM_TRY(store_definition(model, std::move(definition)));
  // Done after the originals are cleared, because hand_over moves the data of an entity that is
  // gone but shares that of an edge left behind.
  for (const auto& [original, copy] : extract.copies) hand_over(model, {owner, original}, {Owner{id}, copy});
  // The copies kept their coordinates, so the instance needs no transform of its own.
  return insert_instance(*QM_TRY(entities_of_mut(model, owner)), {.definition = id});
}

}  // namespace qm
