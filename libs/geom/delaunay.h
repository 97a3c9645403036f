#pragma once

#include <array>
#include <cstddef>
#include <span>
#include <vector>

#include "base/result.h"
#include "geom/error.h"
#include "geom/triangulate.h"
#include "geom/vec.h"

namespace qm {

inline constexpr std::size_t kMaxDelaunayPoints = 1'000'000;
inline constexpr std::size_t kMaxDelaunayConstraints = 2'000'000;

/// Two indices into the list of points, whose segment is to be made of triangle edges.
using DelaunayConstraint = std::array<std::size_t, 2>;

struct DelaunayResult {
  std::vector<TriangleIndices> triangles;
  /// How many constraints were left out, for naming no point or for crossing an earlier one.
  std::size_t failed_constraints = 0;
};

/// The constrained Delaunay triangulation of the points' convex hull; it has no triangles when they span no area.
/// The points are rounded to a grid of about 2^27 steps across, on which all decisions are exact. Of those that round
/// to the same place, only the first is used.
Result<DelaunayResult, GeomError> delaunay_triangulate(std::span<const Vec2> points,
                                                       std::span<const DelaunayConstraint> constraints = {});

}  // namespace qm
