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

/// Whether the face bounds a volume on either side.
bool face_is_backed(const Entities& entities, FaceId face);

/// Whether the face has a free edge and is backed, if at all, only by neighbours in its own plane, as the walls of a
/// floor plan or half a gable are. It looks like part of a solid's side, but there is nothing behind it to hollow out.
bool face_is_rim_of_sheet(const Entities& entities, FaceId face);

}  // namespace qm
