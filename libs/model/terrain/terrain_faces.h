#pragma once

#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "model/core/entities.h"
#include "model/terrain/terrain_mesh.h"

// The round trip of every terrain edit: gather faces of a container into a mesh, change it, and replace the faces by
// the mesh's triangles in one edit. Each triangle keeps the attributes of the face it came from, each side those of
// the edge between the same two points; the rim vertices stay and the new triangles join them.

namespace qm {

/// The mesh of the faces, in the given order; unknown ids are passed over, and a face that cannot be cut into
/// triangles gives its points and edge attributes but no triangle.
ModelResult<TerrainMesh> terrain_mesh_from_faces(const Entities& entities, std::span<const FaceId> faces);

/// Removes the old faces, and what they leave unused, and adds the mesh's triangles in one edit. Gives the new faces,
/// ascending.
ModelResult<std::vector<FaceId>> replace_terrain_faces(Entities& entities, std::span<const FaceId> old_faces,
                                                       const TerrainMesh& mesh);

/// Replaces the faces a mesh was gathered from, and only those that gave it a triangle: the others (walls, skirts)
/// are left as they are.
ModelResult<std::vector<FaceId>> replace_gathered_faces(Entities& entities, const TerrainMesh& gathered,
                                                        const TerrainMesh& edited);

/// The faces that exist among the given ones, and every face across one of their edges, ascending.
std::vector<FaceId> faces_with_edge_neighbours(const Entities& entities, std::span<const FaceId> faces);

/// The height change for a vertex at a position; none or 0 leaves it.
using VerticalShift = std::function<std::optional<double>(const Vec3&)>;

/// Moves vertices up or down in one edit, keeping the faces around them sound: a face that stays flat gets its plane
/// and texture maps fitted again, one that bends is folded into flat pieces.
ModelResult<> shift_vertices_vertically(Entities& entities, const VerticalShift& shift);

}  // namespace qm
