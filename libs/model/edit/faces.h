#pragma once

#include <optional>
#include <vector>

#include "model/core/entities.h"

namespace qm {

struct DetachedFace;

/// Makes a face of loops of existing edges, wound either way. It faces as the outer loop winds, or to the side of
/// `facing`. Where a face with the same outer edges exists, that face is returned as it is.
ModelResult<FaceId> add_face_from_loops(Entities& entities, Loop outer, std::vector<Loop> inner, FaceAttrs attrs = {},
                                        std::optional<Vec3> facing = std::nullopt);

/// Turns the face over, paint and all: its front material now shows on the other side.
void flip_face(Entities& entities, FaceId face);

/// Exchanges the face's front and back, leaving each material and texture on the side where it showed.
ModelResult<> reverse_face(Entities& entities, FaceId face);

/// Gives the face the facing and the attributes of one whose place it takes.
void take_after(Entities& entities, FaceId face, const DetachedFace& old);

/// Gives the front the material and texture of the back, and the back those of the front.
void exchange_sides(FaceAttrs& attrs);

}  // namespace qm
