#pragma once

#include <optional>

#include "model/core/entities.h"

// What a face encloses: points of its plane, and the space on either side of it.

namespace qm {

/// Whether the point lies in the face's plane and inside the face, clear of all its edges.
bool face_contains_point(const Entities& entities, const Face& face, Vec3 point);

/// The unit vector in the face's plane that points from the middle of one of its edge uses into the face.
std::optional<Vec3> face_inward_direction(const Entities& entities, const Face& face, EdgeUse use);

/// Whether, at one of the face's edges at least, the space on its `side` (along or against its normal) lies behind the
/// next face around that edge, and so is enclosed.
bool face_bounds_volume(const Entities& entities, FaceId face, Vec3 side);

/// Whether a push of the face by `distance` along its normal moves the side of a volume rather than making a solid of
/// its own: the face bounds a volume on either side, and when the push goes towards its back, a solid lies there, walls
/// stand there, or the face looks up as a floor does.
bool face_is_backed(const Entities& entities, FaceId face, double distance);

}  // namespace qm
