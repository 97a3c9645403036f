#pragma once

#include <span>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// The ends of the polyline and those of its points that keep it within `tolerance` of its course (Douglas-Peucker).
/// A tolerance that is not positive and finite keeps all.
std::vector<Vec3> simplify_polyline(std::span<const Vec3> points, double tolerance);

}  // namespace qm
