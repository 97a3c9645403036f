#pragma once

#include <span>
#include <vector>

#include "geom/vec.h"

// Clipping a closed plan polygon, edge by edge. A point on the clipping line counts as inside.

namespace qm {

/// The part of `polygon` where a·x + b·y ≤ c.
std::vector<Vec2> clip_half_plane(std::span<const Vec2> polygon, double a, double b, double c);

/// The part of `subject` inside `clip`, which must be convex and counter-clockwise, without points within 1e-12 of
/// the one before them.
std::vector<Vec2> clip_to_convex(std::span<const Vec2> subject, std::span<const Vec2> clip);
/// The same into `out`, with `scratch` for the steps between: both keep their room, so that a caller clipping many
/// times allocates only for the pieces it keeps.
void clip_to_convex(std::span<const Vec2> subject, std::span<const Vec2> clip, std::vector<Vec2>& out,
                    std::vector<Vec2>& scratch);

}  // namespace qm
