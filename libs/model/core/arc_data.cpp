/*
 * Builds, transforms and samples circular arcs. Arcs made by arc_data_new have a unit normal and a
 * unit x axis perpendicular to it, and the other functions rely on that: yaxis is a bare cross
 * product, and points and angles are taken straight from the axes.
 */
#include "model/core/arc_data.h"

#include <algorithm>
#include <cmath>

#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Radians.
constexpr double kMinSweep = 1e-9;
constexpr double kFullCircleSlack = 1e-6;

/// How far a transform may stretch or shear the arc's plane, relative to the radius.
constexpr double kMaxDistortion = 1e-9;

}  // namespace

Vec3 ArcData::yaxis() const { return cross(normal, xaxis); }

bool ArcData::is_full_circle() const { return sweep() >= kTau - kFullCircleSlack; }

Vec3 ArcData::point_at(double angle) const {
  return center + (xaxis * std::cos(angle) + yaxis() * std::sin(angle)) * radius;
}

std::optional<ArcData> arc_data_new(Vec3 center, Vec3 normal, Vec3 x_direction, double radius, double start_angle,
                                    double end_angle) {
  const double sweep = end_angle - start_angle;
  // Written so that a NaN sweep fails too. An end angle below the start is refused, not wrapped
  // round; a sweep barely over a turn is accepted here and cut to kTau below.
  if (!(sweep > kMinSweep && sweep <= kTau + kMinSweep)) return std::nullopt;
  if (!std::isfinite(radius) || radius <= kTolerance || !is_in_range(center)) return std::nullopt;
  const std::optional<Vec3> unit_normal = vec3_normalize_checked(normal);
  if (!unit_normal) return std::nullopt;
  const std::optional<Vec3> xaxis = vec3_normalize_checked(perpendicular_part(x_direction, *unit_normal));
  if (!xaxis) return std::nullopt;
  return ArcData{center, *unit_normal, *xaxis, radius, start_angle, start_angle + std::min(sweep, kTau)};
}

std::optional<ArcData> arc_data_transform(const ArcData& arc, const Mat4& transform) {
  const Vec3 x = mat4_transform_vector(transform, arc.xaxis * arc.radius);
  const Vec3 y = mat4_transform_vector(transform, arc.yaxis() * arc.radius);
  const double x_radius = length(x);
  const double y_radius = length(y);
  // The images of two perpendicular radii must stay equally long and perpendicular. Scaling a unit
  // circle by 2 along its x axis alone gives lengths 2 and 1, so there is no arc.
  const bool stays_circular = std::abs(x_radius - y_radius) <= kMaxDistortion * std::max(x_radius, y_radius) &&
                              std::abs(dot(x, y)) <= kMaxDistortion * x_radius * y_radius;
  if (!stays_circular) return std::nullopt;
  // Taking the normal from the carried axes keeps the angles valid under mirroring, as they still
  // run from x towards y.
  std::optional<ArcData> carried = arc_data_new(mat4_transform_point(transform, arc.center), cross(x, y), x, x_radius,
                                                arc.start_angle, arc.end_angle);
  if (carried) carried->polygon = arc.polygon;
  return carried;
}

std::vector<Vec3> arc_data_points(const ArcData& arc, std::uint32_t segments) {
  const std::size_t pieces = std::max(segments, 1u);
  // With 4 pieces a quarter circle has 5 points and a full circle 4.
  std::vector<Vec3> points(arc.is_full_circle() ? pieces : pieces + 1);
  for (std::size_t i = 0; i < points.size(); ++i) {
    points[i] = arc.point_at(arc.start_angle + arc.sweep() * static_cast<double>(i) / static_cast<double>(pieces));
  }
  return points;
}

// The result is not shifted into the arc's own range: on an arc from 3 to 4 radians, the point at
// 3.5 gives about -2.78.
double arc_point_angle(const ArcData& arc, Vec3 point) {
  const Vec3 spoke = point - arc.center;
  return std::atan2(dot(spoke, arc.yaxis()), dot(spoke, arc.xaxis));
}

bool arc_circle_holds(const ArcData& arc, Vec3 point, double tolerance) {
  const Vec3 spoke = point - arc.center;
  return std::abs(dot(spoke, arc.normal)) <= tolerance &&
         std::abs(length(perpendicular_part(spoke, arc.normal)) - arc.radius) <= tolerance;
}

}  // namespace qm
