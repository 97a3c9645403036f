#pragma once

#include <optional>

#include "model/core/entities.h"

namespace qm {

/// The general way of push/pull: draws walls and a cap at `distance` along the face's normal, keeps of the faces in and
/// around the swept volume those that bound the result, and heals the seams. Returns the face at the cap, if there is
/// one. For use inside an edit.
ModelResult<std::optional<FaceId>> extrude_face(Entities& entities, FaceId face, double distance);

}  // namespace qm
