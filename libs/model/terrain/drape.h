#pragma once

#include <span>
#include <vector>

#include "geom/segment.h"
#include "model/core/entities.h"

// Laying lines onto a terrain: each segment projected straight down or up onto every non-vertical face it passes over,
// in the container's own frame.

namespace qm {

inline constexpr std::size_t kMaxDrapedPieces = 1'000'000;

/// The pieces of the segments on the faces below or above them, by segment, then face, then along the segment.
ModelResult<std::vector<Segment>> drape_segments(const Entities& entities, std::span<const Segment> segments);

/// Adds the pieces as edges that split the faces they lie on, and drops the faces they close off the terrain. Gives
/// the edges added that still exist.
ModelResult<std::vector<EdgeId>> add_draped_edges(Entities& entities, std::span<const Segment> pieces);

/// Drapes the segments and gives the new edges that lie along the pieces.
ModelResult<std::vector<EdgeId>> drape_edges(Entities& entities, std::span<const Segment> segments);

}  // namespace qm
