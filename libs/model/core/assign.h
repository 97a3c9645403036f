#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

#include "model/core/entity_records.h"
#include "model/core/ids.h"
#include "model/core/model.h"
#include "model/core/model_error.h"
#include "model/core/owner.h"

namespace qm {

// Putting tags, materials and names on things, and taking them off. An operation that fails changes nothing.

/// Paints an edge, an instance or one side of a face; no material clears the paint.
ModelResult<> set_entity_material(Model& model, Owner owner, EntityId id, FaceSide side,
                                  std::optional<MaterialId> material);

ModelResult<> set_entity_tag(Model& model, Owner owner, EntityId id, TagId tag);

ModelResult<> set_definition_name(Model& model, DefinitionId id, std::string_view name);

/// Removes a material and takes it off everything that is painted with it.
ModelResult<> remove_material(Model& model, MaterialId id);

/// Removes a tag; the entities and annotations that carried it become Untagged.
ModelResult<> delete_tag(Model& model, TagId id);

/// Gives the active tag to the untagged edges, faces and instances that `owner` has gained since `before`, and returns
/// how many they were.
std::size_t apply_active_tag(Model& model, const Model& before, Owner owner);

}  // namespace qm
