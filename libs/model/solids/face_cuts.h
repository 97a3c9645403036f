#pragma once

#include <optional>
#include <vector>

#include "geom/ray.h"
#include "model/solids/face_polygon.h"

// Where two flat faces meet. A line is given as a `Ray` with a unit direction, and runs both ways.

namespace qm {

/// Unit normals whose cross product is no longer than this are parallel.
inline constexpr double kParallelSine = 1e-4;

/// The line in both planes; none when they are parallel.
std::optional<Ray> plane_meeting(const Plane& a, const Plane& b);

/// Whether a whole side of the face lies within `kTolerance` of the plane.
bool has_side_in(const FacePolygon& face, const Plane& plane);

/// A stretch of a line.
struct LineInterval {
  double t0 = 0;
  double t1 = 0;
};

/// The stretches of a line in the face's plane that lie in the face or along its boundary, ascending.
std::vector<LineInterval> clip_line_to_face(const FacePolygon& face, const Ray& line);

/// The segments that lie in both faces: where they cross or, in one plane, the sides of each within the other.
std::vector<Segment> face_pair_segments(const FacePolygon& a, const FacePolygon& b);

}  // namespace qm
