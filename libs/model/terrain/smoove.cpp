/*
 * Raises or lowers a round patch of terrain. The faces with a corner inside the radius are found
 * through the spatial index, gathered into a mesh, moved as points and written back by replacing
 * the gathered faces. When no face is found or no point moves, the result is 0 and nothing is
 * replaced.
 */
#include "model/terrain/smoove.h"

#include <cmath>
#include <vector>

#include "geom/aabb.h"
#include "model/core/tolerances.h"
#include "model/terrain/height_edits.h"
#include "model/terrain/terrain_faces.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {

ModelResult<std::size_t> smoove_terrain(Entities& entities, const Vec3& centre, double radius, double height) {
  if (!std::isfinite(height) || !std::isfinite(radius) || !is_finite(centre)) return fail(ModelError::non_finite());
  if (radius <= kTolerance || radius > kMaxCoordinate || std::abs(height) > kMaxCoordinate) {
    return fail(ModelError::out_of_range());
  }
  const std::vector<FaceId> faces = faces_within_plan_radius(entities, centre, radius);
  if (faces.empty()) return 0;
  const TerrainMesh gathered = QM_TRY(terrain_mesh_from_faces(entities, faces));
  // The edit works on a copy, since the replacement below needs both the gathered state and the
  // moved one.
  TerrainMesh mesh = gathered;
  const std::size_t moved = smoove_terrain_points(mesh, centre, radius, height);
  if (moved == 0) return 0;
  QM_TRY(replace_gathered_faces(entities, gathered, mesh));
  return moved;
}

std::vector<FaceId> faces_within_plan_radius(const Entities& entities, const Vec3& centre, double radius,
                                             std::size_t limit) {
  // Spans the full height range, so that a face is found by its plan position whatever the height
  // of the centre.
  const Aabb box{{centre.x - radius, centre.y - radius, -kMaxCoordinate},
                 {centre.x + radius, centre.y + radius, kMaxCoordinate}};
  std::vector<FaceId> faces;
  for (const FaceId id : index_query_box(entities, box, kTolerance)) {
    if (faces.size() == limit) break;
    for (const VertexId vertex : face_vertices(entities, id)) {
      if (distance(entities.vertices.at(vertex).position.xy(), centre.xy()) < radius) {
        faces.push_back(id);
        break;
      }
    }
  }
  return faces;
}

}  // namespace qm
