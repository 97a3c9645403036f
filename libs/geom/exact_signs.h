#pragma once

#include "geom/vec.h"

// Signs of small determinants of points, exactly right for any finite coordinates that neither overflow nor come near
// the smallest doubles. Each is worked out in floating point first and, only where the rounding could have changed its
// sign, again with no rounding at all.

namespace qm {

/// The sign of the turn from `a` to `b` to `c`: 1 counter-clockwise, -1 clockwise, 0 on one line.
int orient2d_sign(Vec2 a, Vec2 b, Vec2 c);

/// The sign of the determinant of the rows `a - d`, `b - d`, `c - d`: 1 where `d` lies below the plane through `a`,
/// `b` and `c` as seen from the side where they turn counter-clockwise, -1 above, 0 in it.
int orient3d_sign(const Vec3& a, const Vec3& b, const Vec3& c, const Vec3& d);

}  // namespace qm
