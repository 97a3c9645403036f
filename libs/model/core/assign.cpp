/*
 * Assigns materials, tags and names, and clears references to materials and tags that are removed.
 * The setters check the new value before they open anything for writing, and the removals drop the
 * record first, so a failed check leaves the drawables untouched. Edges, faces and instances share
 * one path through attrs_of, while vertices are refused.
 */
#include "model/core/assign.h"

#include <string>
#include <utility>

#include "base/overloaded.h"
#include "model/core/drawables.h"
#include "model/core/materials.h"
#include "model/core/names.h"
#include "model/core/tags.h"
#include "model/view/annotations.h"

namespace qm {
namespace {

/// Calls `change` with the attributes of an edge, a face or an instance.
template <class Change>
ModelResult<> change_drawable(Model& model, Owner owner, EntityId id, std::string_view vertex_refusal, Change change) {
  Entities& entities = *QM_TRY(entities_of_mut(model, owner));
  return match(
      id, [&](VertexId) -> ModelResult<> { return fail(ModelError::not_allowed(vertex_refusal)); },
      [&](auto drawable) -> ModelResult<> {
        QM_TRY(require_entity(entities, id));
        change(attrs_of(store_of(entities, drawable).at_mut(drawable)));
        return {};
      });
}

}  // namespace

ModelResult<> set_entity_material(Model& model, Owner owner, EntityId id, FaceSide side,
                                  std::optional<MaterialId> material) {
  // No material means that the paint is taken off, so there is nothing to look up.
  if (material) QM_TRY(model.materials.materials.require(*material));
  const Overloaded paint{
      [&](FaceAttrs& face) { (side == FaceSide::Back ? face.back_material : face.front_material) = material; },
      [&](auto& attrs) { attrs.material = material; },
  };
  return change_drawable(model, owner, id, "vertices have no material", paint);
}

ModelResult<> set_entity_tag(Model& model, Owner owner, EntityId id, TagId tag) {
  QM_TRY(model.tags.tags.require(tag));
  return change_drawable(model, owner, id, "vertices have no tag", [&](auto& attrs) { attrs.tag = tag; });
}

ModelResult<> set_definition_name(Model& model, DefinitionId id, std::string_view name) {
  std::string clean = QM_TRY(validate_name(name));
  ComponentDefinition* definition = QM_TRY(definition_mut(model, id));
  definition->name = std::move(clean);
  return {};
}

ModelResult<> remove_material(Model& model, MaterialId id) {
  QM_TRY(remove_material_record(model.materials, id));
  const auto is_painted = [&](Owner, auto, const auto& attrs) {
    bool painted = false;
    for_each_material(attrs, [&](std::optional<MaterialId> material) { painted |= material == id; });
    return painted;
  };
  change_drawables(model, is_painted, [&](auto& attrs) {
    for_each_material(attrs, [&](std::optional<MaterialId>& material) {
      // Tested again for each slot, because a face may have this material on one side and another
      // on its back.
      if (material == id) material.reset();
    });
  });
  return {};
}

ModelResult<> delete_tag(Model& model, TagId id) {
  QM_TRY(remove_tag(model.tags, id));
  untag_annotations(model.annotations, id);
  const auto is_tagged = [&](Owner, auto, const auto& attrs) { return attrs.tag == id; };
  change_drawables(model, is_tagged, [](auto& attrs) { attrs.tag = kUntagged; });
  return {};
}

std::size_t apply_active_tag(Model& model, const Model& before, Owner owner) {
  const TagId active = model.tags.active;
  if (active == kUntagged || !get_tag(model.tags, active) || !entities_of(model, owner)) return 0;
  const Entities nothing;
  // A container that `before` does not have is compared with an empty one, so everything in it
  // counts as new.
  const Entities& earlier = *entities_of(before, owner).value_or(&nothing);
  // A copy, because the loop below writes to the container while it walks the changes.
  const Entities untagged = *entities_of(model, owner).value();
  std::size_t count = 0;
  for_each_changed_drawable(untagged, earlier, [&](auto id, const auto* was, const auto* now) {
    // A deleted drawable has `was` but no `now`, so testing `was` first keeps `now` from being
    // read when null. Drawables that already existed, or were given a tag, are left alone.
    if (was || attrs_of(*now).tag != kUntagged) return;
    attrs_of(store_of(*entities_of_mut(model, owner).value(), id).at_mut(id)).tag = active;
    ++count;
  });
  return count;
}

}  // namespace qm
