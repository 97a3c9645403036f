#pragma once

#include <cstdint>

#include "model/core/attribute.h"
#include "model/core/definition.h"
#include "model/core/entities.h"
#include "model/core/garden_info.h"
#include "model/core/ground.h"
#include "model/core/ids.h"
#include "model/core/material.h"
#include "model/core/model_error.h"
#include "model/core/owner.h"
#include "model/core/shared_optional.h"
#include "model/core/tag.h"
#include "model/view/annotation.h"
#include "model/view/camera.h"
#include "model/view/rendering.h"
#include "model/view/scene.h"
#include "model/view/section_plane.h"
#include "model/view/units.h"

namespace qm {

/// The whole document; `Model{}` is a new, empty one.
///
/// A copy shares all that is large with its source until one of them writes, so copying takes constant time and
/// comparing two copies costs what differs. A copy may be read on another thread while its source is edited. In
/// return, write access to a definition must not be kept across a copy: ask for it again.
struct Model {
  Entities root;
  Definitions definitions;
  Tags tags = tags_new();
  Materials materials;
  Camera camera;
  Units units;
  Rendering rendering;
  SectionPlanes sections;
  Annotations annotations;
  Scenes scenes;
  GardenTime garden_time;
  Attributes attributes;
  SharedOptional<Ground> ground;
  std::uint64_t next_definition = 0;  ///< The last definition id handed out.
  TextureImages texture_images;

  // Out of line, so that the many files that copy a model do not each compile how.
  Model();
  Model(const Model&);
  Model(Model&&) noexcept;
  Model& operator=(const Model&);
  Model& operator=(Model&&) noexcept;
  ~Model();
  bool operator==(const Model&) const;
};

/// The definition, or null.
const ComponentDefinition* find_definition(const Model& model, DefinitionId id);

/// Write access to a definition, which from then on counts as changed.
ModelResult<ComponentDefinition*> definition_mut(Model& model, DefinitionId id);

/// The plant data of a definition, or null.
const PlantAttr* plant_of(const Model& model, DefinitionId id);

/// The container that `owner` names; never null.
ModelResult<const Entities*> entities_of(const Model& model, Owner owner);
ModelResult<Entities*> entities_of_mut(Model& model, Owner owner);

/// Calls `visit(owner, entities)` for the root and then for each definition in id order.
template <class Visitor>
void for_each_container(const Model& model, Visitor visit) {
  visit(Owner{}, model.root);
  for (const auto& [id, definition] : model.definitions) visit(Owner{id}, definition.entities);
}

}  // namespace qm
