#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/plane.h"
#include "geom/vec.h"

// Planar polygons. A loop is a list of points whose last point joins the first; a polygon is an outer loop and its
// holes.

namespace qm {

/// The holes of a polygon in space, each a loop of points.
using HoleLoops = std::span<const std::vector<Vec3>>;

/// The mean of the points; not finite when there are none.
Vec3 mean_point(std::span<const Vec3> points);

/// Whether every point is finite.
bool all_finite(std::span<const Vec3> points);
bool all_finite(std::span<const Vec2> points);

/// The Newell vector: along the loop's normal (right-hand rule) and twice its area long.
Vec3 polygon_area_vector(std::span<const Vec3> points);

/// The loop's plane, through its mean point; none when it is not finite or its area is below 5e-7.
std::optional<Plane> polygon_normal(std::span<const Vec3> points);

/// The area of `outer` less that of the holes, however they are wound; never negative.
double polygon_area(std::span<const Vec3> outer, HoleLoops holes = {});

/// The signed area of a 2D loop, half the shoelace sum: positive when it runs counter-clockwise, 0 for fewer than
/// three points. The points are measured from the first, so that a small loop far from the origin keeps its precision.
double polygon_area_2d(std::span<const Vec2> points);

/// Whether all points are finite and lie within `tolerance` of one plane.
bool polygon_is_planar(std::span<const Vec3> points, double tolerance);

/// Where the side from `from` to `to` of a 2D loop crosses the line at height `y`: none unless exactly one end lies
/// above the line, so that a corner on it counts once. The one arithmetic of every even-odd test and scan.
inline std::optional<double> row_crossing(Vec2 from, Vec2 to, double y) {
  if ((y < to.y) == (y < from.y)) return std::nullopt;
  return (from.x - to.x) * (y - to.y) / (from.y - to.y) + to.x;
}

/// Whether the side from `from` to `to` crosses the ray from `point` towards +x: what the even-odd rule counts.
inline bool crosses_ray(Vec2 from, Vec2 to, Vec2 point) {
  const std::optional<double> x = row_crossing(from, to, point.y);
  return x && point.x < *x;
}

/// Whether a 2D loop encloses `point`, by the even-odd rule. The boundary is half open: a point on an edge that two
/// loops share lies in exactly one of them.
bool ring_contains(std::span<const Vec2> ring, Vec2 point);

/// The distance from `point` to the nearest side of a 2D loop, inside or out; +infinity for an empty loop.
double ring_distance(std::span<const Vec2> ring, Vec2 point);

enum class PointInPolygon { Inside, OnBoundary, Outside };

/// Where `point` lies against a polygon in `plane`. Farther than `tolerance` from the plane it is outside; within
/// `tolerance` of an edge, a hole's too, it is on the boundary.
PointInPolygon point_in_polygon(const Vec3& point, const Plane& plane, std::span<const Vec3> outer, HoleLoops holes,
                                double tolerance);

/// A point well inside the polygon and never in a hole: the centroid of its largest triangle. None without an area.
std::optional<Vec3> interior_point(std::span<const Vec3> outer, HoleLoops holes, const Vec3& normal);

}  // namespace qm
