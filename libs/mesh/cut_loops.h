#pragma once

#include <cstddef>
#include <span>
#include <vector>

#include "geom/plane.h"
#include "geom/segment.h"

// From the loose segments of a cut to its outlines and the areas that they enclose.

namespace qm {

/// The most segments of a cut that are recorded or chained.
inline constexpr std::size_t kMaxCutSegments = 2'000'000;

struct SegmentChains {
  std::vector<std::vector<Vec3>> closed;  ///< Of three points or more; the first is not repeated.
  std::vector<std::vector<Vec3>> open;    ///< Of two points or more.
};

/// Joins segments whose ends round to the same 1e-5 of an inch. At a junction the earliest unused segment is followed.
SegmentChains chain_segments(std::span<const Segment> segments);

/// Two unit vectors in a plane, such that u × v is its normal.
struct SectionAxes {
  Vec3 u;
  Vec3 v;
};

/// The axes in which a cut with this unit normal is drawn: u is level, and v points up the plane.
SectionAxes section_drawing_axes(const Vec3& normal);

/// An area of a cut, as indices into its loops.
struct FillPolygon {
  std::size_t outer = 0;
  std::vector<std::size_t> holes;
  bool operator==(const FillPolygon&) const = default;
};

/// The areas that closed loops in `plane` enclose: a loop within an odd number of others is a hole.
std::vector<FillPolygon> fill_polygons(std::span<const std::vector<Vec3>> loops, const Plane& plane);

}  // namespace qm
