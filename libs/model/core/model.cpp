/*
 * Looks up definitions and containers of a model by id. Read access goes through
 * `find_definition`, whose null result each caller has to test; write access goes through
 * `definition_mut`, which reports a missing id as an error that `entities_of_mut` passes on.
 */
#include "model/core/model.h"

namespace qm {

Model::Model() = default;
Model::Model(const Model&) = default;
Model::Model(Model&&) noexcept = default;
Model& Model::operator=(const Model&) = default;
Model& Model::operator=(Model&&) noexcept = default;
Model::~Model() = default;
bool Model::operator==(const Model&) const = default;

const ComponentDefinition* find_definition(const Model& model, DefinitionId id) { return model.definitions.get(id); }

ModelResult<ComponentDefinition*> definition_mut(Model& model, DefinitionId id) {
  ComponentDefinition* definition = model.definitions.get_mut(id);
  if (!definition) return fail(ModelError::missing(id));
  return definition;
}

const PlantAttr* plant_of(const Model& model, DefinitionId id) {
  const ComponentDefinition* definition = find_definition(model, id);
  // A missing definition and a definition without plant data both give null, so callers cannot
  // tell them apart.
  return definition && definition->plant ? &*definition->plant : nullptr;
}

ModelResult<const Entities*> entities_of(const Model& model, Owner owner) {
  // The root is settled first, as `owner.definition` is dereferenced below.
  if (owner.is_root()) return &model.root;
  const ComponentDefinition* definition = find_definition(model, *owner.definition);
  if (!definition) return fail(ModelError::missing(*owner.definition));
  return &definition->entities;
}

ModelResult<Entities*> entities_of_mut(Model& model, Owner owner) {
  if (owner.is_root()) return &model.root;
  ComponentDefinition* definition = QM_TRY(definition_mut(model, *owner.definition));
  return &definition->entities;
}

}  // namespace qm
