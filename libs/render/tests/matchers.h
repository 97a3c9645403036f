#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ostream>

#include <gmock/gmock.h>

#include "color/color.h"
#include "color/linear_rgb.h"
#include "geom/vec.h"

// Matchers for colours and points, and how a failure shows them.

namespace qm {

inline void PrintTo(Rgba8 c, std::ostream* out) { *out << hex_colour_text(c); }
inline void PrintTo(LinearRgb c, std::ostream* out) { *out << c.r << ' ' << c.g << ' ' << c.b; }
inline void PrintTo(Vec2 v, std::ostream* out) { *out << v.x << ' ' << v.y; }
inline void PrintTo(const Vec3& v, std::ostream* out) { *out << v.x << ' ' << v.y << ' ' << v.z; }

/// No channel differs by more than the rounding of one step.
MATCHER_P(IsColour, expected, "") {
  return std::max({std::abs(arg.r - expected.r), std::abs(arg.g - expected.g), std::abs(arg.b - expected.b),
                   std::abs(arg.a - expected.a)}) <= 1;
}

MATCHER_P2(IsLight, expected, tolerance, "") {
  const LinearRgb error = arg - expected;
  return std::abs(error.r) <= tolerance && std::abs(error.g) <= tolerance && std::abs(error.b) <= tolerance;
}

MATCHER_P(IsAt, expected, "") { return distance(arg, expected) < 1e-6; }

}  // namespace qm
