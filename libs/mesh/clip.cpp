/*
 * Cuts triangles, segments and convex polygons by planes. All three functions ask `plane_keeps`
 * about both ends of an edge and compute a new point with `plane_crossing` only where the answers
 * differ. A resulting segment no longer than `kMinCutLength` counts as nothing.
 */
#include "mesh/clip.h"

#include <bit>
#include <cmath>
#include <cstdint>

namespace qm {
namespace {

/// Inches.
constexpr double kMinCutLength = 1e-9;

Vec3 plane_crossing(const Plane& plane, Vec3 base, Vec3 other) {
  using Bits = std::array<std::uint64_t, 3>;
  // Ordering the ends by their bits sends both directions of an edge through the same arithmetic,
  // so they round alike.
  if (std::bit_cast<Bits>(other) < std::bit_cast<Bits>(base)) std::swap(base, other);
  const double from = plane.signed_distance(base);
  // Distances 2 and -6 give t = 2 / 8 = 0.25. Both can be positive when the kept end lies within
  // the tolerance: 5e-8 and 1 give a t just below 0, which is clamped to that end.
  const double t = from / (from - plane.signed_distance(other));
  return std::isfinite(t) ? lerp(base, other, clamp01(t)) : base;
}

std::optional<Segment> with_length(const Segment& segment) {
  return distance(segment.a, segment.b) > kMinCutLength ? std::optional(segment) : std::nullopt;
}

}  // namespace

std::optional<Segment> cut_triangle_by_plane(const Plane& plane, const std::array<Vec3, 3>& corners) {
  std::array<Vec3, 2> crossings;
  std::size_t count = 0;
  for (std::size_t i = 0; i < 3; ++i) {
    const Vec3& from = corners[i];
    const Vec3& to = corners[(i + 1) % 3];
    // Round a triangle the side changes either never or twice, so two crossings are room enough.
    if (plane_keeps(plane, from) != plane_keeps(plane, to)) crossings.at(count++) = plane_crossing(plane, from, to);
  }
  return with_length({crossings[0], crossings[1]});
}

std::optional<Segment> clip_segment_by_planes(Segment segment, std::span<const Plane> planes) {
  for (const Plane& plane : planes) {
    const bool keeps_a = plane_keeps(plane, segment.a);
    const bool keeps_b = plane_keeps(plane, segment.b);
    if (!keeps_a && !keeps_b) return std::nullopt;
    if (keeps_a != keeps_b) (keeps_a ? segment.b : segment.a) = plane_crossing(plane, segment.a, segment.b);
  }
  return with_length(segment);
}

std::vector<Vec3> clip_polygon_by_planes(std::span<const Vec3> corners, std::span<const Plane> planes) {
  std::vector<Vec3> polygon(corners.begin(), corners.end());
  for (const Plane& plane : planes) {
    std::vector<Vec3> kept;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
      const Vec3& from = polygon[i];
      const Vec3& to = polygon[(i + 1) % polygon.size()];
      if (plane_keeps(plane, from)) kept.push_back(from);
      // The crossing follows a kept `from` or precedes a kept `to`, so the corners stay in order
      // round the outline.
      if (plane_keeps(plane, from) != plane_keeps(plane, to)) kept.push_back(plane_crossing(plane, from, to));
    }
    if (kept.size() < 3) return {};
    polygon = std::move(kept);
  }
  return polygon;
}

}  // namespace qm
