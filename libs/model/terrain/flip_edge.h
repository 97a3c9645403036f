#pragma once

#include <optional>
#include <span>
#include <utility>

#include "geom/vec.h"
#include "model/core/entities.h"

// Turning the diagonal of two terrain triangles, in the terrain container's own frame.

namespace qm {

/// The non-vertical face under or over a point whose plane passes nearest to it.
std::optional<FaceId> terrain_face_at(const Entities& entities, const Vec3& point);

/// Of the edges, the nearest to the point in plan that bounds exactly two faces, with its distance; the first of equal
/// ones.
std::optional<std::pair<EdgeId, double>> nearest_interior_edge(const Entities& entities, std::span<const EdgeId> edges,
                                                               const Vec3& point);

/// The edge a pick at the point means: of the face there, the nearest edge between two faces.
std::optional<EdgeId> flip_edge_near(const Entities& entities, const Vec3& point);

/// Replaces the edge between two triangles by the other diagonal of their quadrilateral, and gives the new edge.
ModelResult<EdgeId> flip_terrain_edge(Entities& entities, EdgeId edge);

}  // namespace qm
