#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "geom/polygon.h"
#include "geom/vec.h"
#include "model/core/entity_records.h"
#include "model/core/model_error.h"

namespace qm {

/// A polygon of an `IndexedMesh`. The winding of `outer` gives its front; holes may run either way.
struct IndexedFace {
  FaceAttrs attrs;
  std::vector<std::uint32_t> outer;
  std::vector<std::vector<std::uint32_t>> holes;
};

/// A line of an `IndexedMesh`: an edge on its own, or the attributes for a side of a polygon.
struct IndexedEdge {
  EdgeAttrs attrs;
  std::uint32_t a = 0;
  std::uint32_t b = 0;
};

/// Geometry in bulk, as files and generators have it: polygons and lines that index a list of positions.
struct IndexedMesh {
  /// They may repeat: the import welds them.
  std::vector<Vec3> positions;
  std::vector<IndexedFace> faces;
  std::vector<IndexedEdge> edges;
};

/// The positions that `indices`, which must be in range, name.
std::vector<Vec3> indexed_points(std::span<const Vec3> positions, std::span<const std::uint32_t> indices);

/// Appends a polygon with positions of its own.
ModelResult<> add_indexed_polygon(IndexedMesh& mesh, std::span<const Vec3> outer, HoleLoops holes = {},
                                  const FaceAttrs& attrs = {});

}  // namespace qm
