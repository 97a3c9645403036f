#pragma once

#include <vector>

#include "model/core/ids.h"

// The edges that a pick in the open context stands for.
namespace qm {

struct Session;

/// All edges, in order, of the curve that `picked` is on; anything else gives only itself.
std::vector<EntityId> curve_edges_of(const Session& session, EntityId picked);

/// The edges around a face, in order and without those of its holes; empty when there is no such face.
std::vector<EdgeId> face_outer_loop_edges(const Session& session, FaceId face);

}  // namespace qm
