#pragma once

#include <span>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// The corners of the convex hull of the finite `points`, counter-clockwise from the one with the least x (then y).
/// Points along its sides are left out.
std::vector<Vec2> convex_hull_2d(std::span<const Vec2> points);

}  // namespace qm
