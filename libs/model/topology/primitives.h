#pragma once

#include <optional>
#include <vector>

#include "model/core/entities.h"

// The smallest edits of a container. They keep the links between vertices, edges and faces exact and judge no
// geometry: closed loops, lengths and limits are the caller's concern. An id that names nothing changes nothing.

namespace qm {

VertexId insert_vertex(Entities& entities, Vec3 position);

/// Joins two different, existing vertices, without looking whether an edge joins them already.
ModelResult<EdgeId> add_edge_between(Entities& entities, VertexId a, VertexId b, EdgeAttrs attrs = {});

/// Stores a new face and enters it in its edges.
FaceId insert_face(Entities& entities, Loop outer, std::vector<Loop> inner, Plane plane, FaceAttrs attrs = {});

/// The same under an id that was handed out before, in place of any face that still has it.
void restore_face(Entities& entities, FaceId id, Face face);

void move_vertex(Entities& entities, VertexId vertex, Vec3 position);

/// Makes the end of `edge` that is at `from` end at the existing vertex `to` instead.
void reattach_edge(Entities& entities, EdgeId edge, VertexId from, VertexId to);

/// Leaves the face's edges in place.
std::optional<Face> remove_face(Entities& entities, FaceId face);

/// Also removes the faces that the edge bounds, but never its vertices.
std::optional<Edge> remove_edge(Entities& entities, EdgeId edge);

/// The vertex's edges must have been removed.
std::optional<Vertex> remove_vertex(Entities& entities, VertexId vertex);

/// Removes the vertex if no edge ends there, and answers whether it did.
bool remove_vertex_if_unused(Entities& entities, VertexId vertex);

/// Removes the edge if it bounds no face, and with it each end that has no other edge.
void remove_edge_if_unused(Entities& entities, EdgeId edge);

/// Makes the loop run the other way over the same edges.
void reverse_loop(Loop& loop);

}  // namespace qm
