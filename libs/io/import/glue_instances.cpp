/*
 * Goes through the root and each definition, finds for each instance a face that it fits, and
 * glues it there.
 */
#include "io/import/glue_instances.h"

#include <vector>

#include "model/components/glue.h"
#include "model/components/openings.h"

namespace qm {

void reglue_imported_instances(Model& model) {
  std::vector<Owner> owners{Owner::root()};
  for (const auto& [id, definition] : model.definitions) owners.push_back(Owner{id});
  for (const Owner owner : owners) {
    const ModelResult<const Entities*> entities = entities_of(model, owner);
    if (!entities) continue;
    // The ids are taken out beforehand because gluing can change the entities during the loop.
    const std::vector<InstanceId> instances = (*entities)->instances.ids();
    for (const InstanceId instance : instances) {
      const std::optional<FaceId> face = find_glue_face(model, owner, instance);
      if (!face || !instance_fits_face(model, owner, instance, *face)) continue;
      // A failure is passed over, so the other instances still get their turn.
      if (glue_to_face(model, owner, instance, *face)) (void)run_glue(model, owner, instance);
    }
  }
}

}  // namespace qm
