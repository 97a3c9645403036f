#pragma once

#include <span>

#include "model/core/entities.h"

// Heals what is left when geometry goes away. All of it runs inside the caller's edit.

namespace qm {

/// Replaces coplanar faces by their union, under new ids, and removes `seams`: edges that bound none but these faces.
/// Any other edge between two of them is left loose. Nothing changes, and the answer is false, when the faces do not
/// lie in one plane or their union cannot be made without losing area.
bool merge_faces(Entities& entities, std::span<const FaceId> faces, std::span<const EdgeId> seams);

/// Removes an edge between exactly two coplanar faces by making them one. False when nothing was changed.
bool merge_faces_across_edge(Entities& entities, EdgeId edge);

/// Removes a vertex that only joins two edges of one kind in a straight line, and makes the two edges one.
void join_edges_at_vertex(Entities& entities, VertexId vertex);

/// For a vertex that has lost edges: removes it when it has none left, else tries `join_edges_at_vertex`.
void heal_vertex(Entities& entities, VertexId vertex);

}  // namespace qm
