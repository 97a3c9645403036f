#pragma once

#include "geom/mat.h"
#include "model/core/entities.h"
#include "model/core/entity_set.h"
#include "model/topology/lookups.h"

namespace qm {

/// What becomes of a face that a move bends out of its plane.
enum class Folding {
  /// The move is refused.
  Off,
  /// The face is cut into flat pieces.
  On,
};

/// Moves, turns, scales or mirrors every vertex that `selection` touches, and its instances, in the container's frame.
/// Geometry between moved and unmoved vertices stretches; a vertex that lands on another merges with it and one that
/// lands on an edge splits it. Textures and arcs that move whole go along. Mirrored faces are not turned over.
ModelResult<> transform_geometry(Entities& entities, const EntitySet& selection, const Mat4& transform,
                                 Folding folding = Folding::Off);

/// The corners of a face carried through `transform`, in the same order.
FacePoints transformed(FacePoints points, const Mat4& transform);

}  // namespace qm
