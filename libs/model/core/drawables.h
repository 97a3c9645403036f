#pragma once

#include "model/core/entities.h"
#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/core/owner.h"

namespace qm {

// Edges, faces and instances are the drawables: the entities that carry a tag, paint and a hidden flag.

/// The part of a drawable's record, const or not, that holds its `tag` and `hidden`.
template <class Record>
auto& attrs_of(Record& record) {
  if constexpr (requires { record.attrs; }) {
    return record.attrs;
  } else {
    return record;
  }
}

/// The store that holds ids of this kind.
auto& store_of(auto& entities, EdgeId) { return entities.edges; }
auto& store_of(auto& entities, FaceId) { return entities.faces; }
auto& store_of(auto& entities, InstanceId) { return entities.instances; }

/// Calls `visit` with each optional material of a drawable's attributes: a face has two.
void for_each_material(auto& attrs, auto visit) {
  if constexpr (requires { attrs.material; }) {
    visit(attrs.material);
  } else {
    visit(attrs.front_material);
    visit(attrs.back_material);
  }
}

/// Calls `visit(id, attrs)` for the edges, then the faces, then the instances.
void for_each_drawable(const Entities& entities, auto visit) {
  for (const auto& [id, edge] : entities.edges) visit(id, edge.attrs);
  for (const auto& [id, face] : entities.faces) visit(id, face.attrs);
  for (const auto& [id, instance] : entities.instances) visit(id, instance);
}

/// Calls `visit(id, before, now)` as `ChunkedStore::for_each_change` does, in the same order of kinds.
void for_each_changed_drawable(const Entities& entities, const Entities& earlier, auto visit) {
  entities.edges.for_each_change(earlier.edges, visit);
  entities.faces.for_each_change(earlier.faces, visit);
  entities.instances.for_each_change(earlier.instances, visit);
}

/// Calls `change(attrs)` for each drawable of the model for which `wanted(owner, id, attrs)` holds. All else stays
/// shared with the model's copies.
void change_drawables(Model& model, auto wanted, auto change) {
  for_each_container(Model(model), [&](Owner owner, const Entities& entities) {
    for_each_drawable(entities, [&](auto id, const auto& attrs) {
      if (wanted(owner, id, attrs)) change(attrs_of(store_of(*entities_of_mut(model, owner).value(), id).at_mut(id)));
    });
  });
}

}  // namespace qm
