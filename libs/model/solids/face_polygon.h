#pragma once

#include <array>
#include <optional>
#include <span>
#include <vector>

#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/entities.h"

namespace qm {

/// A face on its own, free of any container: what the stages of the solid tools hand to each other.
struct FacePolygon {
  FaceAttrs attrs;
  std::vector<Vec3> outer;               ///< Counter-clockwise about the plane's normal.
  std::vector<std::vector<Vec3>> inner;  ///< The holes.
  Plane plane;

  double area() const { return polygon_area(outer, inner); }

  /// Where the point's foot on the plane lies.
  PointInPolygon locate(const Vec3& point, double tolerance) const {
    return point_in_polygon(plane.project(point), plane, outer, inner, tolerance);
  }

  /// Whether the point lies in the face or on its boundary, within `kTolerance`.
  bool holds(const Vec3& point) const;
};

/// Counter-clockwise as seen from outside its solid.
using SolidTriangle = std::array<Vec3, 3>;

/// Calls `visit` with each point of a polygon, const or not: the outer loop's, then each hole's.
template <class Polygon, class Visit>
void for_each_point(Polygon& polygon, Visit&& visit) {
  for_each_loop(polygon, [&](auto& loop) {
    for (auto& point : loop) visit(point);
  });
}

/// Calls `visit(from, to)` for each side, in the same order.
template <class Visit>
void for_each_side(const FacePolygon& polygon, Visit&& visit) {
  for_each_loop(polygon, [&](const std::vector<Vec3>& loop) {
    for (std::size_t i = 0; i < loop.size(); ++i) visit(loop[i], loop[i + 1 < loop.size() ? i + 1 : 0]);
  });
}

FacePolygon face_polygon_of(const Entities& entities, const Face& face);

/// The face as `transform` carries it, with its front still outside after a mirror. Its attributes stay as they are.
/// None when it then has no plane.
std::optional<FacePolygon> carried_face_polygon(const Entities& entities, const Face& face, const Mat4& transform);

/// Turns the polygon over, paint and all.
FacePolygon flip_face_polygon(FacePolygon polygon);

bool all_points_finite(const FacePolygon& polygon);

/// Whether each point is within `kTolerance` of `plane`.
bool lies_in_plane(const FacePolygon& polygon, const Plane& plane);

/// Inches. The farthest a point of a face may lie from its plane for the face to have one volume: the volume between
/// a bent face and its plane moves by about the bend times the area with the corner that one measures from.
inline constexpr double kMostFaceBend = 1e-6;

/// How far the polygon's farthest point lies from `plane`: NaN when a point has no distance from it.
double farthest_from(const FacePolygon& polygon, const Plane& plane);

/// How far the farthest point lies from the polygon's own plane.
inline double polygon_bend(const FacePolygon& polygon) { return farthest_from(polygon, polygon.plane); }

/// Gives the polygon the plane through its outer loop, where that faces the same way as the one it had.
void refit_plane(FacePolygon& polygon);

/// The length of all loops together.
double polygon_perimeter(const FacePolygon& polygon);

/// The polygons' triangles, in order. One that cannot be triangulated adds none.
std::vector<SolidTriangle> triangulate_face_polygons(std::span<const FacePolygon> polygons);

/// The signed volume between the polygon and `apex`; 0 when that is not finite. To sum up a solid, take an apex on it:
/// faces are flat only within the tolerance, and the error that comes of that grows with the distance.
double cone_volume(const FacePolygon& polygon, const Vec3& apex);

/// What the polygons enclose; negative when they look inward.
double polygons_volume(std::span<const FacePolygon> polygons);

/// A point well inside a face.
struct FaceSample {
  Vec3 point;
  double clearance = 0;  ///< The radius of a disc around it that lies within the face.

  /// A tolerance under which the point cannot be mistaken for one on the face's boundary.
  double tolerance() const;
};

/// The centre of the largest circle in any of the polygon's triangles. Where the triangles give none, a point inside
/// the polygon with a clearance of `kTolerance`.
std::optional<FaceSample> face_sample_point(const FacePolygon& polygon);

}  // namespace qm
