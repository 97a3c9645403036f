#pragma once

#include <cmath>
#include <cstddef>

#include "geom/vec.h"

namespace qm {

/// Inches. Two points this close are one point; a point this close to an edge or a plane lies on it.
inline constexpr double kTolerance = 0.001;

/// Inches. The slack that stored geometry is allowed, and the margin of searches around a point or a segment.
inline constexpr double kLooseTolerance = 0.002;

/// Inches. Every edge of a sound container is longer than this.
inline constexpr double kMinEdgeLength = 0.0005;

/// Square inches. Every face is larger than this. A triangle whose corners all stand more than `kTolerance` from the
/// sides across them has at least kTolerance² / √3 of area, so such a triangle is always a face.
inline constexpr double kMinFaceArea = 5e-7;

/// Inches. The largest magnitude of a coordinate that an operation accepts.
inline constexpr double kMaxCoordinate = 1e9;

/// Whether every coordinate is a number within `kMaxCoordinate`.
inline bool is_in_range(const Vec3& p) {
  return std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate && std::abs(p.z) <= kMaxCoordinate;
}

/// The most vertices, the most edges and the most faces that one container holds.
inline constexpr std::size_t kMaxEntitiesPerKind = 5'000'000;

}  // namespace qm
