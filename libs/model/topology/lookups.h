#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/aabb.h"
#include "geom/segment.h"
#include "model/core/entities.h"

// Turns ids into points, boxes and loops. An id that names nothing gives none or an empty answer.

namespace qm {

/// The loops of a face as points, each in the order of its uses.
struct FacePoints {
  std::vector<Vec3> outer;
  std::vector<std::vector<Vec3>> holes;

  bool operator==(const FacePoints&) const = default;
};

std::optional<Vec3> vertex_position(const Entities& entities, VertexId vertex);

/// The positions of existing vertices.
std::vector<Vec3> vertex_positions(const Entities& entities, std::span<const VertexId> vertices);

/// The positions of the edge's start and end.
std::optional<Segment> edge_points(const Entities& entities, EdgeId edge);

std::optional<double> edge_length(const Entities& entities, EdgeId edge);

/// The faces that the edge bounds: a copy, so that the caller may edit while it walks them.
std::vector<FaceId> edge_faces(const Entities& entities, EdgeId edge);

/// The faces around a vertex, ascending.
std::vector<FaceId> vertex_faces(const Entities& entities, VertexId vertex);

/// The faces around any of the vertices, ascending.
std::vector<FaceId> faces_around(const Entities& entities, std::span<const VertexId> vertices);

/// The oldest edge that joins the two vertices, in either direction.
std::optional<EdgeId> edge_between(const Entities& entities, VertexId a, VertexId b);

/// The use that walks an existing edge away from its end `from`.
EdgeUse use_from(const Entities& entities, EdgeId edge, VertexId from);

/// The start vertex of each use, and its position.
std::vector<VertexId> loop_vertices(const Entities& entities, const Loop& loop);
std::vector<Vec3> loop_points(const Entities& entities, const Loop& loop);

/// The loop through a ring of at least three vertices; none when two neighbours have no edge between them.
std::optional<Loop> loop_from_vertices(const Entities& entities, std::span<const VertexId> ring);

std::optional<FacePoints> face_points(const Entities& entities, FaceId face);
FacePoints face_points(const Entities& entities, const Face& face);

/// The vertices of all loops, ascending.
std::vector<VertexId> face_vertices(const Entities& entities, FaceId face);

/// The edges of all loops, ascending.
std::vector<EdgeId> face_edges(const Face& face);

/// The box of the face's finite points.
Aabb face_bounds(const Entities& entities, FaceId face);

/// A point well inside the face.
std::optional<Vec3> face_interior_point(const Entities& entities, FaceId face);

/// The area within the outer loop less that of the holes.
std::optional<double> face_area(const Entities& entities, FaceId face);

/// A face whose outer loop consists of exactly the edges of `loop`, whatever its holes.
std::optional<FaceId> find_face_with_outer_edges(const Entities& entities, const Loop& loop);

}  // namespace qm
