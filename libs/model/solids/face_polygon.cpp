/*
 * Takes a face out of its entities as loops of points with a plane, then carries, flips, measures,
 * triangulates or samples that copy. Loop order and plane normal have to agree, so code that
 * reverses the one also flips or recomputes the other. Sampling works on the triangles that
 * triangulation yields, and a volume is the sum of signed cones from the faces to one shared apex.
 */
#include "model/solids/face_polygon.h"

#include <algorithm>
#include <cmath>

#include "geom/triangulate.h"
#include "model/core/tolerances.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

void reverse_loops(FacePolygon& polygon) {
  for_each_loop(polygon, [](std::vector<Vec3>& loop) { std::ranges::reverse(loop); });
}

}  // namespace

bool FacePolygon::holds(const Vec3& point) const {
  return point_in_polygon(point, plane, outer, inner, kTolerance) != PointInPolygon::Outside;
}

FacePolygon face_polygon_of(const Entities& entities, const Face& face) {
  auto [outer, holes] = face_points(entities, face);
  return {face.attrs, std::move(outer), std::move(holes), face.plane};
}

std::optional<FacePolygon> carried_face_polygon(const Entities& entities, const Face& face, const Mat4& transform) {
  FacePolygon polygon = face_polygon_of(entities, face);
  if (transform != Mat4{}) {
    for_each_point(polygon, [&](Vec3& point) { point = mat4_transform_point(transform, point); });
    // A mirror turns the loops clockwise. They are reversed before the plane is taken from them,
    // or its normal would point into the solid.
    if (mat4_determinant(transform) < 0) reverse_loops(polygon);
  }
  // Computed from the points even when the transform was skipped, so it can differ slightly from
  // the face's stored plane.
  const auto plane = polygon_normal(polygon.outer);
  if (!plane) return std::nullopt;
  polygon.plane = *plane;
  return polygon;
}

FacePolygon flip_face_polygon(FacePolygon polygon) {
  reverse_loops(polygon);
  polygon.plane = polygon.plane.flipped();
  return polygon;
}

bool all_points_finite(const FacePolygon& polygon) {
  return all_finite(polygon.outer) &&
         std::ranges::all_of(polygon.inner, [](const std::vector<Vec3>& hole) { return all_finite(hole); });
}

bool lies_in_plane(const FacePolygon& polygon, const Plane& plane) {
  return farthest_from(polygon, plane) <= kTolerance;
}

double farthest_from(const FacePolygon& polygon, const Plane& plane) {
  double farthest = 0;
  for_each_point(polygon, [&](const Vec3& point) {
    const double off = std::abs(plane.signed_distance(point));
    // Once `farthest` is NaN no later distance compares greater, so NaN survives to the end and
    // `lies_in_plane` comes out false.
    if (off > farthest || std::isnan(off)) farthest = off;
  });
  return farthest;
}

double polygon_perimeter(const FacePolygon& polygon) {
  double perimeter = 0;
  for_each_side(polygon, [&](const Vec3& from, const Vec3& to) { perimeter += distance(from, to); });
  return perimeter;
}

std::vector<SolidTriangle> triangulate_face_polygons(std::span<const FacePolygon> polygons) {
  std::vector<SolidTriangle> all;
  for (const FacePolygon& polygon : polygons) {
    const auto triangles = triangulate_polygon(polygon.outer, polygon.inner, polygon.plane.normal);
    if (!triangles) continue;
    const std::vector<Vec3> points = polygon_points(polygon.outer, polygon.inner);
    for (const auto& [a, b, c] : *triangles) all.push_back({points[a], points[b], points[c]});
  }
  return all;
}

double cone_volume(const FacePolygon& polygon, const Vec3& apex) {
  if (polygon.outer.empty()) return 0;
  // A unit square at z = 2 facing up gives 1 * 2 / 3 from the origin, and facing down -2 / 3.
  const double volume = polygon.area() * dot(polygon.plane.normal, polygon.outer.front() - apex) / 3;
  return std::isfinite(volume) ? volume : 0;
}

double polygons_volume(std::span<const FacePolygon> polygons) {
  if (polygons.empty() || polygons.front().outer.empty()) return 0;
  double volume = 0;
  // With a unit cube's corner as apex, the three faces through it add 0 and the others 1/3 each,
  // which makes 1.
  for (const FacePolygon& polygon : polygons) volume += cone_volume(polygon, polygons.front().outer.front());
  return volume;
}

double FaceSample::tolerance() const { return std::clamp(clearance / 2, 1e-9, kTolerance); }

std::optional<FaceSample> face_sample_point(const FacePolygon& polygon) {
  std::optional<FaceSample> best;
  for (const auto& [a, b, c] : triangulate_face_polygons({&polygon, 1})) {
    // Each component is the side opposite `a`, `b` or `c`, the weight of that corner in the
    // incentre.
    const Vec3 sides{distance(b, c), distance(c, a), distance(a, b)};
    const double perimeter = sides.x + sides.y + sides.z;
    // Twice the area over the perimeter is the inscribed circle's radius: a 3-4-5 triangle gives
    // 12 / 12 = 1.
    const double radius = length(cross(b - a, c - a)) / perimeter;
    // A triangle shrunk to a point divides 0 by 0 and is passed over here.
    if (!std::isfinite(radius) || (best && radius <= best->clearance)) continue;
    best = {(a * sides.x + b * sides.y + c * sides.z) / perimeter, radius};
  }
  if (best) return best;
  const auto inside = interior_point(polygon.outer, polygon.inner, polygon.plane.normal);
  if (!inside) return std::nullopt;
  return FaceSample{*inside, kTolerance};
}

void refit_plane(FacePolygon& polygon) {
  const auto fitted = polygon_normal(polygon.outer);
  // A fit facing the other way would swap front and back, so the old plane stays.
  if (fitted && dot(fitted->normal, polygon.plane.normal) > 0) polygon.plane = *fitted;
}

}  // namespace qm
