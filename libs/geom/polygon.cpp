/*
 * Measures loops in space and in 2D and decides where points lie against them. The Newell vector
 * is the base for areas in space, normals and the planarity test, which falls back on a plane
 * through three far-apart points. Containment maps loops into the plane's 2D basis and counts side
 * crossings there, once points near a side have been answered as boundary. An interior point comes
 * from the triangulation instead.
 */
#include "geom/polygon.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "geom/aabb.h"
#include "geom/segment.h"
#include "geom/triangulate.h"

namespace qm {
namespace {

/// A Newell vector shorter than this gives no normal.
constexpr double kMinAreaVectorLength = 1e-6;

double loop_area(std::span<const Vec3> loop) { return length(polygon_area_vector(loop)) / 2; }

/// The plane through three far-apart points, for a loop whose areas cancel; none when all lie on one line.
std::optional<Plane> spanning_plane(std::span<const Vec3> points) {
  const Vec3 first = points.front();
  // Taking the farthest point from the first, and then the point that spans the largest triangle
  // with it, gives a cross product near zero only when the points lie nearly on one line.
  const Vec3 along = std::ranges::max(points, {}, [&](const Vec3& p) { return distance(p, first); }) - first;
  const Vec3 aside = std::ranges::max(points, {}, [&](const Vec3& p) { return length(cross(along, p - first)); });
  const Vec3 normal = cross(along, aside - first);
  if (length(normal) < kMinAreaVectorLength) return std::nullopt;
  return plane_from_point_normal(first, normal);
}

/// The even-odd rule on the loop as `flatten` maps it to 2D.
template <class Point, class Flatten>
bool encloses(std::span<const Point> loop, Vec2 point, Flatten flatten) {
  if (loop.size() < 3) return false;
  bool inside = false;
  // Starting from the last corner counts the side that closes the loop.
  Vec2 previous = flatten(loop.back());
  for (const Point& corner : loop) {
    const Vec2 current = flatten(corner);
    if (crosses_ray(previous, current, point)) inside = !inside;
    previous = current;
  }
  return inside;
}

bool near_loop(std::span<const Vec3> loop, const Vec3& point, double tolerance) {
  for (std::size_t i = 0; i < loop.size(); ++i) {
    const Vec3& next = loop[i + 1 < loop.size() ? i + 1 : 0];
    // Most edges are ruled out by their box, which costs neither a division nor a root.
    if (!aabb_of(loop[i], next).grown(2 * tolerance + kMinVectorLength).contains(point)) continue;
    if (point_segment_distance(point, loop[i], next) <= tolerance) return true;
  }
  return false;
}

}  // namespace

Vec3 mean_point(std::span<const Vec3> points) {
  Vec3 sum;
  for (const Vec3& point : points) sum += point;
  return sum / static_cast<double>(points.size());
}

bool all_finite(std::span<const Vec3> points) {
  return std::ranges::all_of(points, [](const Vec3& point) { return is_finite(point); });
}

bool all_finite(std::span<const Vec2> points) {
  return std::ranges::all_of(points, [](Vec2 point) { return is_finite(point); });
}

Vec3 polygon_area_vector(std::span<const Vec3> points) {
  if (points.size() < 3) return {};
  // Measuring from the first point keeps a small face far from the origin precise.
  Vec3 sum;
  Vec3 a;
  // The extra last step takes b as zero, the first point's own offset, and so closes the loop. For
  // the unit square (0,0), (1,0), (1,1), (0,1) only the step from (1,1) to (0,1) adds to z: (1 -
  // 0) · (1 + 1) = 2, twice the area.
  for (std::size_t i = 1; i <= points.size(); ++i) {
    const Vec3 b = i < points.size() ? points[i] - points.front() : Vec3{};
    sum += {(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
    a = b;
  }
  return sum;
}

std::optional<Plane> polygon_normal(std::span<const Vec3> points) {
  const Vec3 area = polygon_area_vector(points);
  // An empty list has a zero vector and leaves here, before mean_point would divide by zero.
  if (length(area) < kMinAreaVectorLength) return std::nullopt;
  return plane_from_point_normal(mean_point(points), area);
}

double polygon_area(std::span<const Vec3> outer, HoleLoops holes) {
  double area = loop_area(outer);
  for (const auto& hole : holes) area -= loop_area(hole);
  return std::max(0.0, area);
}

double polygon_area_2d(std::span<const Vec2> points) {
  double doubled = 0;
  // Sums a fan of triangles from the first point; where a concave loop makes some fall outside it,
  // their opposite sign cancels the excess.
  for (std::size_t i = 2; i < points.size(); ++i) doubled += orientation(points.front(), points[i - 1], points[i]);
  return doubled / 2;
}

bool polygon_is_planar(std::span<const Vec3> points, double tolerance) {
  if (!all_finite(points)) return false;
  if (points.size() < 4) return true;
  auto plane = polygon_normal(points);
  // The lobes of a figure of eight can cancel to a zero vector although its points span a plane.
  // Without a spanning plane either, the points are nearly on one line and pass as planar.
  if (!plane) plane = spanning_plane(points);
  return !plane ||
         std::ranges::all_of(points, [&](const Vec3& p) { return std::abs(plane->signed_distance(p)) <= tolerance; });
}

bool ring_contains(std::span<const Vec2> ring, Vec2 point) { return encloses(ring, point, std::identity{}); }

double ring_distance(std::span<const Vec2> ring, Vec2 point) {
  double nearest = kInfinity;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    nearest = std::min(nearest, point_segment_distance_2d(point, ring[i], ring[(i + 1) % ring.size()]));
  }
  return nearest;
}

PointInPolygon point_in_polygon(const Vec3& point, const Plane& plane, std::span<const Vec3> outer, HoleLoops holes,
                                double tolerance) {
  if (!is_finite(point) || std::abs(plane.signed_distance(point)) > tolerance) return PointInPolygon::Outside;

  const auto touches = [&](std::span<const Vec3> loop) { return near_loop(loop, point, tolerance); };
  // This has to come before the even-odd test, which is half open and can put a point on a side
  // either inside or outside.
  if (touches(outer) || std::ranges::any_of(holes, touches)) return PointInPolygon::OnBoundary;

  const PlaneBasis basis(plane);
  const auto surrounds = [&, flat = basis.to_2d(point)](std::span<const Vec3> loop) {
    return encloses(loop, flat, [&basis](const Vec3& corner) { return basis.to_2d(corner); });
  };
  return surrounds(outer) && std::ranges::none_of(holes, surrounds) ? PointInPolygon::Inside : PointInPolygon::Outside;
}

std::optional<Vec3> interior_point(std::span<const Vec3> outer, HoleLoops holes, const Vec3& normal) {
  const auto triangles = triangulate_polygon(outer, holes, normal);
  if (!triangles || triangles->empty()) return std::nullopt;
  // The triangles' indices look up this list, so its order must be the one that
  // triangulate_polygon numbers by.
  const std::vector<Vec3> points = polygon_points(outer, holes);
  const auto [a, b, c] = std::ranges::max(*triangles, {}, [&points](const TriangleIndices& t) {
    return length(cross(points[t[1]] - points[t[0]], points[t[2]] - points[t[0]]));
  });
  return (points[a] + points[b] + points[c]) / 3;
}

}  // namespace qm
