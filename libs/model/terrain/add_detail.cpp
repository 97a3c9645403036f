/*
 * Refines a terrain by lifting the affected faces into a separate triangle mesh, changing a copy
 * of that mesh, and then swapping the old faces for the new ones. Both edits gather more faces
 * than they were asked to change, because a side split in one triangle must be split in the
 * triangle across it as well. The untouched mesh is kept beside the changed one, since the
 * replacement takes both.
 */
#include "model/terrain/add_detail.h"

#include <set>

#include "geom/aabb.h"
#include "model/core/tolerances.h"
#include "model/edit/edit_frame.h"
#include "model/terrain/mesh_refinement.h"
#include "model/terrain/terrain_faces.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {

ModelResult<std::vector<FaceId>> add_terrain_detail(Entities& entities, std::span<const FaceId> faces) {
  // The set drops repeated ids and puts them in order, so the order of the selection has no
  // influence.
  const std::set<FaceId> chosen(faces.begin(), faces.end());
  if (chosen.empty()) return fail(ModelError::empty_selection());
  const std::vector<FaceId> ids(chosen.begin(), chosen.end());
  const std::vector<FaceId> gathered_ids = faces_with_edge_neighbours(entities, ids);
  const TerrainMesh gathered = QM_TRY(terrain_mesh_from_faces(entities, gathered_ids));
  std::set<std::size_t> triangles;
  for (std::size_t t = 0; t < gathered.triangles.size(); ++t) {
    const std::optional<FaceId> source = terrain_triangle_face(gathered, t);
    // Neighbours were gathered only to be matched along shared sides; they are not themselves
    // marked for splitting.
    if (source && chosen.contains(*source)) triangles.insert(t);
  }
  TerrainMesh mesh = gathered;
  QM_TRY(refine_terrain_triangles(mesh, triangles));
  return replace_gathered_faces(entities, gathered, mesh);
}

ModelResult<VertexId> insert_terrain_vertex(Entities& entities, const Vec3& point, double dz) {
  if (!is_finite(point) || !std::isfinite(dz)) return fail(ModelError::non_finite());
  // The box has no width in plan and spans the whole height range, so the height of the given
  // point does not matter.
  const Aabb column{{point.x, point.y, -kMaxCoordinate}, {point.x, point.y, kMaxCoordinate}};
  std::set<FaceId> around;
  for (const FaceId face : index_query_box(entities, column, kTolerance)) {
    // Takes in the faces around every corner of a face that was hit, since raising a corner tilts
    // all the faces that meet there.
    const std::vector<FaceId> neighbours = faces_around(entities, face_vertices(entities, face));
    around.insert(neighbours.begin(), neighbours.end());
  }
  const std::vector<FaceId> faces(around.begin(), around.end());
  const TerrainMesh gathered = QM_TRY(terrain_mesh_from_faces(entities, faces));
  TerrainMesh mesh = gathered;
  const std::uint32_t index = QM_TRY(insert_terrain_point(mesh, {point.x, point.y}, dz));
  if (index >= mesh.points.size()) return fail(ModelError::invalid_model("added terrain"));
  return run_edit(entities, [&]() -> ModelResult<VertexId> {
    QM_TRY(replace_gathered_faces(entities, gathered, mesh));
    // The index counts mesh points and is no entity id, so the vertex is found by its position,
    // which works only once the new faces are in place.
    const std::optional<VertexId> vertex = find_vertex_at(entities, mesh.points[index], kTolerance);
    if (!vertex) return fail(ModelError::invalid_model("added terrain point not found"));
    return *vertex;
  });
}

}  // namespace qm
