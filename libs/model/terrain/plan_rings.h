#pragma once

#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "geom/mat.h"
#include "geom/plane.h"
#include "geom/vec.h"

// Plan geometry of the terrain code: z is ignored. A ring is closed, its last point joined to its first; inside is by
// the even-odd rule (`ring_contains`), and a positive signed area (`polygon_area_2d`) is counter-clockwise.

namespace qm {

using PlanRing = std::vector<Vec2>;

/// x and y of each point.
PlanRing plan_ring_of(std::span<const Vec3> points);

/// Whether a face in the plane stands upright, as a wall does: the terrain is the faces that do not.
bool stands_upright(const Plane& plane);

/// The height of a plane that does not stand upright above a plan point.
double plane_height_at(const Plane& plane, Vec2 point);

/// 0 inside, else the distance to the nearest side; +infinity for an empty ring.
double plan_distance_to_polygon(std::span<const Vec2> ring, Vec2 point);

/// Points every `spacing` along the sides, each side's start included; the ring's own points when the spacing is
/// 0.001 or less. Stops once `limit` points are taken, but always gives one of a ring that has any.
std::vector<Vec2> resample_ring(std::span<const Vec2> ring, double spacing, std::size_t limit);

/// The outline grown outward by `distance`, counter-clockwise, with mitred corners cut at four times the distance.
/// Repeated points are dropped; a distance that is not positive gives the cleaned outline as it is.
PlanRing offset_outline(std::span<const Vec2> outline, double distance);

/// The rings left when a counter-clockwise outline shrinks by `distance`: several where it pinches, none where it is
/// too narrow.
std::vector<PlanRing> inset_outline(std::span<const Vec2> outline, double distance);

/// The ring of the largest signed area, the last of equal ones; none of no rings.
std::optional<PlanRing> largest_ring(std::span<const PlanRing> rings);

/// The stretches (t0, t1) of the segment from `a` to `b` that lie over the polygon with holes, ascending and apart.
/// A stretch along a rim counts as over it.
std::vector<std::pair<double, double>> clip_segment_to_polygon(std::span<const Vec2> outer,
                                                               std::span<const PlanRing> holes, Vec2 a, Vec2 b);

/// Whether the point lies within 0.001 of a side of the outer ring (none when empty) or of an inner ring.
bool point_near_rings(Vec2 point, std::span<const Vec2> outer, std::span<const PlanRing> inner);

/// Whether a point of either list has a coordinate that is not finite, or one beyond ±1e9.
bool plan_points_not_finite(std::span<const Vec2> points, std::span<const Vec2> more = {});
bool plan_points_out_of_range(std::span<const Vec2> points, std::span<const Vec2> more = {});

/// Whether the transform keeps the vertical upright and the plan flat, as a terrain group's must.
bool transform_keeps_horizontal(const Mat4& transform);

}  // namespace qm
