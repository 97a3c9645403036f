#pragma once

#include "model/core/attributes.h"
#include "model/core/model.h"

// An entity that changes container gets a new id, and so does a copied definition. What the model keeps about them
// elsewhere, under the old ids, is handed on here.

namespace qm {

/// Gives `heir` the dictionaries of `original`, unless it has some of its own.
void inherit_attributes(Attributes& attributes, const OwnedEntity& original, const OwnedEntity& heir);

/// Hides `heir` in the scenes that hide `original`.
void inherit_hidden_in_scenes(Scenes& scenes, const OwnedEntity& original, const OwnedEntity& heir);

/// Both of these, for a new entity. When `original` is gone from the model, nothing stays under its id.
void hand_over(Model& model, const OwnedEntity& original, const OwnedEntity& heir);

/// Gives the copy of a definition the original's dictionaries and those of its entities, its section planes as far as
/// there is room for them, and what each scene hides and cuts in it.
void inherit_from_definition(Model& model, DefinitionId original, DefinitionId copy);

}  // namespace qm
