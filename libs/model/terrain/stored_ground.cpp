/*
 * Carries ground between the model's stored form and a terrain mesh.
 */
#include "model/terrain/stored_ground.h"

#include <utility>

namespace qm {

ModelResult<> set_ground(Model& model, std::optional<Ground> ground) {
  // A failed check returns here, so the model keeps its previous ground.
  if (ground) QM_TRY(check_ground(*ground));
  model.ground = std::move(ground);
  return {};
}

Ground ground_from_mesh(const TerrainMesh& mesh) { return {mesh.points, mesh.triangles}; }

ModelResult<TerrainMesh> mesh_from_ground(const Ground& ground) {
  return terrain_mesh_from_points(ground.positions, ground.triangles);
}

}  // namespace qm
