#pragma once

#include <span>

#include "model/core/entities.h"
#include "model/topology/face_builder.h"

namespace qm {

/// Makes the faces that new edges close, and splits the faces that they cut across. The parts of a split face keep
/// its attributes and facing, and together cover what it covered: a loop drawn inside a face leaves that face with a
/// hole, filled by a new face. The edges must already have split the edges they cross.
FaceBuildResult close_faces(Entities& entities, std::span<const EdgeId> new_edges);

}  // namespace qm
