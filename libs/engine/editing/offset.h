#pragma once

#include <variant>
#include <vector>

#include "engine/editing/drawing.h"
#include "engine/error.h"
#include "model/core/ids.h"
#include "model/edit/offset.h"

namespace qm {

struct Session;

/// A face of the open context, or a chain of its edges as `edge_chain` gives it.
using OffsetTarget = std::variant<FaceId, PlanarChain>;

/// The lines that `offset_target` would draw. `overlap` matters only for a face.
EngineResult<std::vector<OffsetPolyline>> offset_polylines(const Session& session, const OffsetTarget& target,
                                                           double distance, OffsetOverlap overlap);

/// Draws them, and keeps the distance as `Session::last_offset`.
EngineResult<Drawn> offset_target(Session& session, const OffsetTarget& target, double distance, OffsetOverlap overlap);

}  // namespace qm
