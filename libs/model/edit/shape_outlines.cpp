/*
 * Turns descriptions of circles, arcs and rectangles into arc data or corner points, without
 * touching a model. Circle points are taken from the circle's arc, so normal, segment count and
 * radius are checked in one place. Circumscribing a shape checks none of them, and a bad count
 * shows only when the result is turned into an arc.
 */
#include "model/edit/shape_outlines.h"

#include <cmath>

#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/arcs.h"

namespace qm {
namespace {

/// The unit vector towards the first corner, given the shape's unit normal.
Vec3 first_spoke(const CircleShape& shape, const Vec3& normal) {
  // A missing direction becomes the zero vector, which has no unit vector, just like one along the
  // normal; both end at the default axis.
  const Vec3 wanted = perpendicular_part(shape.start_direction.value_or(Vec3{}), normal);
  return vec3_normalize_checked(wanted).value_or(default_circle_axis(normal));
}

}  // namespace

Vec3 default_circle_axis(const Vec3& normal) {
  constexpr double kAlongAxis = 1e-6;
  const Vec3 n = vec3_normalize_checked(normal).value_or(kUnitZ);
  // For +Y the cross product below would give -X, so +X is chosen here. -Z is not caught and ends
  // at `any_perpendicular`, its cross product being zero.
  if (distance(n, kUnitZ) <= kAlongAxis || distance(n, kUnitY) <= kAlongAxis) return kUnitX;
  if (distance(n, kUnitX) <= kAlongAxis) return kUnitY;
  return vec3_normalize_checked(cross(kUnitZ, n)).value_or(any_perpendicular(n));
}

CircleShape circumscribed(const CircleShape& shape) {
  const Vec3 normal = vec3_normalize_checked(shape.normal).value_or(kUnitZ);
  // Half the angle of one side. For a square that is 45 degrees, and the radius grows by 1 / cos
  // 45°, about 1.414.
  const double half_side = kPi / static_cast<double>(shape.segments);
  CircleShape around = shape;
  around.start_direction = rotate_vector(first_spoke(shape, normal), normal, half_side);
  around.radius /= std::cos(half_side);
  return around;
}

ModelResult<ArcData> circle_arc(const CircleShape& shape) {
  const Vec3 normal = QM_TRY(ok_or(vec3_normalize_checked(shape.normal), ModelError::degenerate("normal")));
  if (shape.segments < kMinCircleSegments || shape.segments > kMaxArcSegments) {
    return fail(ModelError::limit_exceeded("circle segments"));
  }
  auto arc = arc_data_new(shape.center, normal, first_spoke(shape, normal), shape.radius, 0, kTau);
  if (!arc) return fail(ModelError::degenerate("radius"));
  arc->polygon = shape.polygon;
  return *arc;
}

ModelResult<std::vector<Vec3>> circle_points(const CircleShape& shape) {
  const ArcData arc = QM_TRY(circle_arc(shape));
  return arc_data_points(arc, static_cast<std::uint32_t>(shape.segments));
}

std::optional<ArcData> arc_from_placement(const ArcPlacement& arc) {
  // A sweep of -90 degrees about +Z is stored as +90 about -Z, from the same start.
  const auto normal = vec3_normalize_checked(arc.angle < 0 ? -arc.normal : arc.normal);
  if (!normal) return std::nullopt;
  const Vec3 spoke = perpendicular_part(arc.start - arc.center, *normal);
  return arc_data_new(arc.center, *normal, spoke, length(spoke), 0, std::abs(arc.angle));
}

std::optional<std::array<Vec3, 4>> rotated_rectangle_corners(const Vec3& start, const Vec3& end, const Vec3& normal,
                                                             double width, double angle) {
  const std::optional<ChordFrame> frame = chord_frame(start, end, normal);
  if (!frame || std::abs(width) <= kTolerance) return std::nullopt;
  // A negative width passes the check above and puts the rectangle on the other side of the base
  // edge.
  const Vec3 side = width * (std::cos(angle) * frame->side + std::sin(angle) * frame->normal);
  const std::array corners{start, end, end + side, start + side};
  return all_finite(corners) ? std::optional(corners) : std::nullopt;
}

}  // namespace qm
