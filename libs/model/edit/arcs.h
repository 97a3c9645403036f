#pragma once

#include <cstdint>

#include "model/core/entities.h"
#include "model/edit/draw.h"

namespace qm {

/// The most segments that an arc, circle or polygon may have.
inline constexpr std::uint64_t kMaxArcSegments = 10'000;

/// Draws `arc` as one curve of `segments` edges. A full circle, or polygon, gets its face.
ModelResult<DrawResult> draw_arc(Entities& entities, const ArcData& arc, std::uint64_t segments);

/// Draws the arc that `edge` is on again with `segments` edges, and rebuilds the faces that it bounds. The curve keeps
/// its id, and an open one its end vertices.
ModelResult<CurveId> set_curve_segments(Entities& entities, EdgeId edge, std::uint64_t segments);

}  // namespace qm
