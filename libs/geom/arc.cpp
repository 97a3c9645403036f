/*
 * Places circular arcs, either through three points or from a chord and the arc's height above it.
 * Both ways end in if_sound, which refuses a centre that is not finite and a sweep that is nearly
 * zero or reaches a full turn.
 */
#include "geom/arc.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

/// Inches. Points this close together, and a bulge this low, make no arc.
constexpr double kSmallestArc = 0.001;
/// Radians.
constexpr double kSmallestSweep = 1e-9;

std::optional<ArcPlacement> if_sound(const ArcPlacement& arc) {
  const double sweep = std::abs(arc.angle);
  if (!is_finite(arc.center) || !(sweep > kSmallestSweep && sweep < kTau)) return std::nullopt;
  return arc;
}

}  // namespace

std::optional<Vec3> circumcentre(const Vec3& a, const Vec3& b, const Vec3& c) {
  const Vec3 u = b - a;
  const Vec3 v = c - a;
  const Vec3 n = cross(u, v);
  const double divisor = 2 * length_squared(n);
  // Points in a line give a zero cross product; putting the test this way round refuses NaN too.
  if (!(divisor > 1e-18 && divisor < kInfinity)) return std::nullopt;
  const Vec3 centre = a + (cross(v, n) * length_squared(u) + cross(n, u) * length_squared(v)) / divisor;
  return is_finite(centre) ? std::optional(centre) : std::nullopt;
}

double signed_angle_about_axis(const Vec3& a, const Vec3& b, const Vec3& axis) {
  const Vec3 from = perpendicular_part(a, axis);
  const Vec3 to = perpendicular_part(b, axis);
  // The axis must have unit length, since its length would scale the two arguments differently.
  const double angle = std::atan2(dot(axis, cross(from, to)), dot(from, to));
  return std::isfinite(angle) ? angle : 0;
}

std::optional<ArcPlacement> arc_through_points(const Vec3& start, const Vec3& through, const Vec3& end) {
  if (std::min({distance(start, through), distance(through, end), distance(start, end)}) <= kSmallestArc) {
    return std::nullopt;
  }
  const auto centre = circumcentre(start, through, end);
  const auto normal = vec3_normalize_checked(cross(through - start, end - through));
  if (!centre || !normal) return std::nullopt;
  const double angle = signed_angle_about_axis(start - *centre, end - *centre, *normal);
  // The normal follows the turn from start over through to end, so the sweep must be positive: -90
  // degrees becomes 270.
  return if_sound({*centre, *normal, start, angle > 0 ? angle : angle + kTau});
}

std::optional<ChordFrame> chord_frame(const Vec3& start, const Vec3& end, const Vec3& normal) {
  const auto along = vec3_normalize_checked(end - start);
  if (!along) return std::nullopt;
  auto across = vec3_normalize_checked(perpendicular_part(vec3_normalize_checked(normal).value_or(kUnitZ), *along));
  // A normal along the chord leaves no perpendicular part, so z is tried, and for a chord along z
  // any perpendicular serves.
  if (!across) across = vec3_normalize_checked(perpendicular_part(kUnitZ, *along));
  if (!across) across = any_perpendicular(*along);
  return ChordFrame{*across, cross(*across, *along)};
}

std::optional<ArcPlacement> arc_from_bulge(const Vec3& start, const Vec3& end, const Vec3& normal, double bulge) {
  const double height = std::abs(bulge);
  const double chord = distance(start, end);
  const auto frame = chord_frame(start, end, normal);
  if (!(height > kSmallestArc && chord > kSmallestArc) || !frame) return std::nullopt;
  const double sign = std::copysign(1.0, bulge);
  // A chord of 8 and a bulge of 2 give a radius of 5, a centre 3 from the chord and a sweep of
  // about -1.85 radians; a bulge of -2 mirrors the centre and the sweep.
  const double radius = (height * height + chord * chord / 4) / (2 * height);
  const Vec3 centre = midpoint(start, end) + frame->side * (sign * (height - radius));
  return if_sound({centre, frame->normal, start, -4 * std::atan(2 * height / chord) * sign});
}

}  // namespace qm
