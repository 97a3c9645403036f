#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "geom/plane.h"
#include "geom/segment.h"

// Cutting away what lies in front of a plane. Where an edge crosses the plane does not depend, to the last bit, on the
// direction in which it is given, so neighbours are cut without a crack.

namespace qm {

/// Inches. A point at most this far in front of a plane is kept.
inline constexpr double kCutSideTolerance = 1e-7;

inline bool plane_keeps(const Plane& plane, const Vec3& point) {
  return plane.signed_distance(point) <= kCutSideTolerance;
}

/// The segment along which the plane parts what it keeps of a triangle from the rest.
std::optional<Segment> cut_triangle_by_plane(const Plane& plane, const std::array<Vec3, 3>& corners);

/// The part of a segment that all the planes keep; none when that has no length.
std::optional<Segment> clip_segment_by_planes(Segment segment, std::span<const Plane> planes);

/// The part of a convex polygon that all the planes keep; empty when that has fewer than three corners.
std::vector<Vec3> clip_polygon_by_planes(std::span<const Vec3> corners, std::span<const Plane> planes);

}  // namespace qm
