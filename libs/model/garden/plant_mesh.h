#pragma once

#include "model/core/ids.h"
#include "model/core/model_error.h"
#include "model/edit/indexed_mesh.h"
#include "model/garden/plant_growth.h"

// The geometry of a plant definition: a low-polygon plant shaped by its species' habit and a flat plan symbol. All
// randomness comes from the species id, so the same plant and look always give the same mesh. Lengths are inches.
namespace qm {

/// What the faces of a plant are painted with and filed under.
struct PlantMeshStyle {
  MaterialId foliage;
  MaterialId flowers;
  MaterialId bark;
  TagId plants;   ///< The three-dimensional shape.
  TagId symbols;  ///< The plan symbol.
};

/// The plant as it looks in `look`: faces carry their material and tag; positions repeat, for the import to weld.
ModelResult<IndexedMesh> build_plant_mesh(const PlantRecord& species, const PlantAppearance& look,
                                          const PlantMeshStyle& style);

}  // namespace qm
