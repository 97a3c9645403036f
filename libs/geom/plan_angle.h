#pragma once

#include <cmath>

#include "geom/vec.h"

namespace qm {

/// The angle from the direction `a` counter-clockwise to `b`, from 0 to 2π.
inline double counter_clockwise_angle(Vec2 a, Vec2 b) {
  const double angle = std::atan2(cross(a, b), dot(a, b));
  return angle < 0 ? angle + kTau : angle;
}

}  // namespace qm
