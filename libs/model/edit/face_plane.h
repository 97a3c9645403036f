#pragma once

#include "model/core/entities.h"

// A face stores its plane, so whatever moves vertices takes the planes of the faces around them again.

namespace qm {

/// Stores the plane of the face's outer loop as it is now. Fails when that loop encloses nothing.
ModelResult<> refit_face_plane(Entities& entities, FaceId face);

/// Fails unless every corner of the face, those of its holes too, lies on its stored plane.
ModelResult<> check_face_planar(const Entities& entities, FaceId face);

}  // namespace qm
