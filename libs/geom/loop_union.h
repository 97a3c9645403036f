#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/plane.h"
#include "geom/vec.h"

namespace qm {

/// The most points, over all loops, whose union is found.
inline constexpr std::size_t kMaxUnionPoints = 20'000;

/// The boundary of the region that the loops wind around at least once, counter-clockwise. The loops may overlap,
/// touch and cross themselves; those of the result do not, and have the region on their left, so holes run clockwise.
/// Points within 0.0005 of each other merge. Unusable points are passed over, and too many give no loops at all.
std::vector<std::vector<Vec2>> union_loops(std::span<const std::vector<Vec2>> loops);

/// The same for loops in `plane`, seen from its front.
std::vector<std::vector<Vec3>> union_loops_in_plane(std::span<const std::vector<Vec3>> loops, const Plane& plane);

}  // namespace qm
