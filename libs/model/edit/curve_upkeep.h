#pragma once

#include <optional>
#include <set>
#include <span>

#include "model/core/entities.h"

namespace qm {

/// Brings `curves` in line with their edges, found from those among `seeds`. Afterwards each curve is one simple
/// chain: the longest piece of a broken curve keeps its id, other pieces become curves of their own, and lone or
/// branching edges become plain. An arc follows its ends, or becomes a polyline when a vertex has left its circle.
void curve_upkeep(Entities& entities, const std::set<CurveId>& curves, const std::set<EdgeId>& seeds);

/// Puts existing edges on `curve`, or with none on no curve. The records are left to the upkeep.
void set_edges_curve(Entities& entities, std::span<const EdgeId> edges, std::optional<CurveId> curve);

/// The part of `arc`'s circle that a chain through `points` covers: `arc` itself while that has not changed, none when
/// the points are off the circle or turn back on it.
std::optional<ArcData> refit_arc(const ArcData& arc, std::span<const Vec3> points, bool closed);

}  // namespace qm
