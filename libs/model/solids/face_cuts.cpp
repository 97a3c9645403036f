#include "model/solids/face_cuts.h"

#include <algorithm>
#include <cmath>

#include "model/core/tolerances.h"
#include "model/solids/side_crossings.h"
#include "model/topology/coplanar.h"

namespace qm {

bool has_side_in(const FacePolygon& face, const FacePolygon& other, const Plane* laid) {
  const auto in = [&](const Vec3& point) { return std::abs(other.plane.signed_distance(point)) <= kTolerance; };
  const auto laid_along = [&](const Vec3& p, const Vec3& q) {
    if (laid_on(p, other, *laid) && laid_on(q, other, *laid)) return true;
    bool taken = false;
    for_each_point(other,
                   [&](const Vec3& corner) { taken = taken || point_segment_distance(corner, p, q) <= kMostFaceBend; });
    return taken;
  };
  bool found = false;
  for_each_side(
      face, [&](const Vec3& p, const Vec3& q) { found = found || (in(p) && in(q) && (!laid || laid_along(p, q))); });
  return found;
}

std::optional<Ray> plane_meeting(const Plane& a, const Plane& b) {
  const Vec3 along = cross(a.normal, b.normal);
  if (!(length(along) > kParallelSine)) return std::nullopt;
  return ray_new((cross(a.normal, along) * b.d - cross(b.normal, along) * a.d) / length_squared(along), along);
}

namespace {

/// The stretches of a line in the face's plane that lie in the face, each told in or out within `tested`.
std::vector<LineInterval> clip_to_face(const FacePolygon& face, const Ray& line, const LineInterval& tested) {
  const auto upright = across(face, line);
  if (!upright) return {};
  const std::vector<Stop> stops = stops_of(face, *upright, line, [&](const Vec3& p, const Vec3& q) {
    return crossing_of({p, q}, *upright);
  });
  std::vector<LineInterval> intervals;
  for (const auto [from, to] : stretches_within(face, line, stops, tested)) {
    intervals.push_back({stops[from].t, stops[to].t});
  }
  return intervals;
}

/// Where the line in both planes runs within both faces.
void add_crossing(const FacePolygon& a, const FacePolygon& b, const Ray& line, std::vector<Segment>& segments) {
  const std::vector<LineInterval> in_a = clip_line_to_face(a, line);
  if (in_a.empty()) return;
  const std::vector<LineInterval> in_b = clip_line_to_face(b, line);
  for (auto i = in_a.begin(), k = in_b.begin(); i != in_a.end() && k != in_b.end(); k->t1 > i->t1 ? ++i : ++k) {
    const double from = std::max(i->t0, k->t0);
    const double to = std::min(i->t1, k->t1);
    if (to - from > kTolerance) segments.push_back({line.at(from), line.at(to)});
  }
}

/// The parts of the outlined face's sides that lie on the face, which lies in the same plane within the tolerance.
/// Each stretch of a side's line is told in or out where it runs along the side: beyond the side's ends the line of a
/// face tilted by a hair leaves the other face's plane, and a side lying on the face would be lost, or one lying off it
/// drawn, by a test made there.
void add_sides_on(const FacePolygon& outlined, const FacePolygon& face, std::vector<Segment>& segments) {
  // A side whose box stays farther than this from the face's has no point on the face.
  const Aabb reach = aabb_of(face.outer).grown(kLooseTolerance);
  for_each_side(outlined, [&](const Vec3& p, const Vec3& q) {
    const auto line = reach.overlaps(aabb_of(p, q)) ? ray_new(p, q - p) : std::nullopt;
    if (!line) return;
    const double length = distance(p, q);
    for (const LineInterval& inside : clip_to_face(face, *line, {0, length})) {
      const double from = std::max(inside.t0, 0.0);
      const double to = std::min(inside.t1, length);
      if (to - from > kTolerance) segments.push_back({line->at(from), line->at(to)});
      if (inside.t1 >= length) break;
    }
  });
}

}  // namespace

std::vector<LineInterval> clip_line_to_face(const FacePolygon& face, const Ray& line) {
  return clip_to_face(face, line, kWholeLine);
}

std::vector<Segment> face_pair_segments(const FacePolygon& a, const FacePolygon& b) {
  std::vector<Segment> segments;
  // Normals that are not numbers give a sine that is neither.
  const double sine = length(cross(a.plane.normal, b.plane.normal));
  if (sine > kParallelSine) {
    if (const auto line = plane_meeting(a.plane, b.plane)) add_crossing(a, b, *line, segments);
  } else if (sine <= kParallelSine && !b.outer.empty() && lies_in_plane(b.outer.front(), a.plane)) {
    add_sides_on(b, a, segments);
    add_sides_on(a, b, segments);
  }
  return segments;
}

}  // namespace qm
