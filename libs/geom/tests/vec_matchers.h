#pragma once

#include <ostream>

#include <gmock/gmock.h>

#include "geom/vec.h"

namespace qm {

inline void PrintTo(const Vec2& v, std::ostream* out) { *out << '(' << v.x << ", " << v.y << ')'; }
inline void PrintTo(const Vec3& v, std::ostream* out) { *out << '(' << v.x << ", " << v.y << ", " << v.z << ')'; }

/// Matches a point that differs from `expected` by rounding alone.
MATCHER_P(IsAt, expected, "") { return distance(arg, expected) <= 1e-9; }

}  // namespace qm
