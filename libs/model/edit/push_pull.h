#pragma once

#include <optional>

#include "model/core/entities.h"

namespace qm {

/// Moves `face` along its normal, towards its front for a positive `distance`, and makes the geometry around it
/// follow: a flat face becomes a solid, a solid grows or shrinks, a pocket or a hole is cut. Returns the face that ends
/// up at the new position; there is none after a push right through.
ModelResult<std::optional<FaceId>> push_pull_face(Entities& entities, FaceId face, double distance);

}  // namespace qm
