#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "geom/mat.h"
#include "geom/vec.h"

namespace qm {

/// The exact circle that a chain of edges was drawn from. Angles are radians from `xaxis` towards `yaxis()`.
struct ArcData {
  Vec3 center;
  Vec3 normal{0, 0, 1};
  Vec3 xaxis{1, 0, 0};
  double radius = 1;
  double start_angle = 0;
  double end_angle = 0;
  /// Drawn as a regular polygon, whose corners are meant to show.
  bool polygon = false;

  Vec3 yaxis() const;
  double sweep() const { return end_angle - start_angle; }
  bool is_full_circle() const;
  Vec3 point_at(double angle) const;

  bool operator==(const ArcData&) const = default;
};

/// An arc with unit, perpendicular axes and a sweep of at most one turn; none when the values describe no arc.
std::optional<ArcData> arc_data_new(Vec3 center, Vec3 normal, Vec3 x_direction, double radius, double start_angle,
                                    double end_angle);

/// The arc carried through `transform`; none when it would no longer be circular.
std::optional<ArcData> arc_data_transform(const ArcData& arc, const Mat4& transform);

/// The corners of the arc cut into `segments` pieces. A full circle does not repeat its first point.
std::vector<Vec3> arc_data_points(const ArcData& arc, std::uint32_t segments);

/// The angle of `point` about the arc's axis, in (-pi, pi].
double arc_point_angle(const ArcData& arc, Vec3 point);

/// Whether `point` is within `tolerance` of the arc's plane and, in that plane, of its whole circle.
bool arc_circle_holds(const ArcData& arc, Vec3 point, double tolerance);

}  // namespace qm
