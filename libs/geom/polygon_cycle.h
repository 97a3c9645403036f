#pragma once

#include <cstdint>
#include <vector>

#include "geom/vec.h"

namespace qm {

/// A point of a polygon that is being triangulated, with the index that its triangles will name it by.
struct CyclePoint {
  Vec2 point;
  std::uint32_t index = 0;
};

/// A closed boundary with the polygon on its left. The two ends of a bridge to a hole each occur twice.
using PolygonCycle = std::vector<CyclePoint>;

/// The triangulator's tolerances, scaled to the diagonal of the polygon's bounds.
struct PolygonTolerances {
  explicit PolygonTolerances(double diagonal)
      : gap(1e-12 * diagonal), clearance(1e-9 * diagonal), area(1e-14 * diagonal * diagonal) {}

  bool same_point(Vec2 a, Vec2 b) const { return distance_squared(a, b) <= gap * gap; }

  double gap;        ///< Points this close are one point.
  double clearance;  ///< A point this close to an ear keeps it from being cut off.
  double area;       ///< A loop or corner with no more area than this has none.
};

}  // namespace qm
