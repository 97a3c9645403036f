#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/core/entities.h"

// Adds vertices and straight lines so that the container stays sound: they snap to the vertices that are there, split
// the edges they land on or cross, and reuse the edges they run along.

namespace qm {

struct SegmentEdges {
  /// The edges, old and new, that lead from the first point to the second.
  std::vector<EdgeUse> uses;
  /// The new ones among them.
  std::vector<EdgeId> created;
};

/// The vertex within `kTolerance` of the point, or a new one; either way it splits the edges it lies on.
ModelResult<VertexId> find_or_add_vertex(Entities& entities, Vec3 point);

/// An edge and the vertices that lie on it, in order from its first vertex.
struct EdgeSplit {
  EdgeId edge;
  std::vector<VertexId> vertices;
};

/// Splits each edge at its vertices: the pieces keep the edge's attributes, curve and faces. The faces are judged once
/// every edge is split, so that one vertex may split two sides of a face that meet at a sharp corner and pinch its tip
/// off; a face that the splits leave unsound is removed.
ModelResult<> split_edges_at(Entities& entities, std::span<const EdgeSplit> splits);

/// Splits each edge that passes through the vertex. The halves keep the edge's attributes, curve and faces.
ModelResult<> split_edges_at_vertex(Entities& entities, VertexId vertex);

/// The position of the vertex within `kTolerance` of the point, or the point itself.
Vec3 snap_to_vertex(const Entities& entities, Vec3 point);

/// The edge between the vertices at the two points.
std::optional<EdgeId> find_edge_at(const Entities& entities, Vec3 a, Vec3 b);

/// Lays edges from `p` to `q`, each moved by `snap_to_vertex` first, and makes no faces. For use inside an edit.
ModelResult<SegmentEdges> add_segment(Entities& entities, Vec3 p, Vec3 q);

/// Draws a line and the faces that it closes or splits. Returns the edges from `p` to `q`.
ModelResult<std::vector<EdgeId>> draw_edge(Entities& entities, Vec3 p, Vec3 q);

}  // namespace qm
