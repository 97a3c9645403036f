#pragma once

#include <string_view>

#include "model/components/definitions.h"
#include "model/core/entity_set.h"
#include "model/core/model.h"

namespace qm {

/// Moves the chosen faces, edges and instances, with their attribute dictionaries, into a new definition and places
/// that where they were. An edge that also bounds a face left behind ends up on both sides. Returns the new instance.
ModelResult<InstanceId> make_definition_from_entities(Model& model, Owner owner, const EntitySet& chosen,
                                                      std::string_view name, DefinitionKind kind);

}  // namespace qm
