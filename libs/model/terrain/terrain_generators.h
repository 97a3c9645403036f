#pragma once

#include <optional>
#include <span>

#include "geom/error.h"
#include "geom/segment.h"
#include "model/terrain/terrain_mesh.h"

// The meshes a new terrain starts from, in its own frame. Their triangles have the default attributes and no source.

namespace qm {

inline constexpr std::size_t kMaxGridCells = 200'000;
inline constexpr std::size_t kMaxContourPoints = 200'000;

/// The model's form of a triangulation's refusal.
ModelError from_triangulation(GeomError error);

/// A flat grid at height 0 from the origin, of about `width` by `depth` in squares of `spacing`, each cut along its
/// diagonal. A negative width or depth lays the grid the other way. The grid lines are hard, the diagonals soft.
ModelResult<TerrainMesh> terrain_from_grid(double width, double depth, double spacing);

/// The surface through contour segments at their heights: a constrained Delaunay triangulation in plan that keeps the
/// segments as sides where they cross no other. Segments longer than `spacing` are cut into pieces first. The border
/// is hard, the inside soft.
ModelResult<TerrainMesh> terrain_from_contours(std::span<const Segment> segments,
                                               std::optional<double> spacing = std::nullopt);

/// A flat mesh over an outline at one height, its triangles counter-clockwise.
ModelResult<TerrainMesh> flat_ring_mesh(std::span<const Vec2> outline, double height);

}  // namespace qm
