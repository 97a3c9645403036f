#include "model/solids/face_cuts.h"

#include <algorithm>
#include <cmath>
#include <span>

#include "model/core/tolerances.h"
#include "model/topology/coplanar.h"

namespace qm {
namespace {

double position_along(const Ray& line, const Vec3& point) { return dot(line.direction, point - line.origin); }

/// Calls `visit` with each corner of the face that lies in the plane and each point where a side crosses it.
template <class Visit>
void for_each_plane_crossing(const FacePolygon& face, const Plane& plane, Visit visit) {
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    const double from = plane.signed_distance(p);
    const double to = plane.signed_distance(q);
    if (std::abs(from) <= kTolerance) {
      visit(p);
    } else if (std::abs(to) > kTolerance && (from < 0) != (to < 0)) {
      visit(lerp(p, q, from / (from - to)));
    }
  });
}

/// Where along the line, which lies in `plane`, the face's boundary passes through that plane: ascending and apart.
std::vector<double> boundary_stops(const FacePolygon& face, const Plane& plane, const Ray& line) {
  std::vector<double> stops;
  for_each_plane_crossing(face, plane, [&](const Vec3& point) {
    if (is_finite(point)) stops.push_back(position_along(line, point));
  });
  std::ranges::sort(stops);
  std::size_t kept = 0;
  for (const double stop : stops) {
    if (kept == 0 || stop - stops[kept - 1] > kMinEdgeLength) stops[kept++] = stop;
  }
  stops.resize(kept);
  return stops;
}

/// The stretches between the stops whose middles lie in the face.
std::vector<LineInterval> stretches_within(const FacePolygon& face, const Ray& line, std::span<const double> stops) {
  std::vector<LineInterval> intervals;
  for (std::size_t i = 1; i < stops.size(); ++i) {
    if (!face.holds(line.at((stops[i - 1] + stops[i]) / 2))) continue;
    if (!intervals.empty() && stops[i - 1] - intervals.back().t1 <= kTolerance) {
      intervals.back().t1 = stops[i];
    } else {
      intervals.push_back({stops[i - 1], stops[i]});
    }
  }
  return intervals;
}

/// The stretches of the line in both planes that lie in `face`. Where a side passes through the other plane is decided
/// by how far its own ends lie from that plane, so the faces around the side agree on it even where snapping has bent
/// them by a hair and their own planes would put the line a tolerance away from a corner. Along a side that lies on the
/// other plane that tells nothing, and the line is clipped as it lies in the face's plane.
std::vector<LineInterval> clip_meeting_to_face(const FacePolygon& face, const Plane& other, const Ray& line) {
  if (has_side_in(face, other)) return clip_line_to_face(face, line);
  return stretches_within(face, line, boundary_stops(face, other, line));
}

std::vector<Segment> crossing_segments(const FacePolygon& a, const FacePolygon& b, const Ray& line) {
  const std::vector<LineInterval> in_a = clip_meeting_to_face(a, b.plane, line);
  if (in_a.empty()) return {};
  const std::vector<LineInterval> in_b = clip_meeting_to_face(b, a.plane, line);
  std::vector<Segment> segments;
  for (auto i = in_a.begin(), k = in_b.begin(); i != in_a.end() && k != in_b.end(); k->t1 > i->t1 ? ++i : ++k) {
    const double from = std::max(i->t0, k->t0);
    const double to = std::min(i->t1, k->t1);
    if (to - from > kTolerance) segments.push_back({line.at(from), line.at(to)});
  }
  return segments;
}

void add_sides_within(std::vector<Segment>& segments, const FacePolygon& outlined, const FacePolygon& face) {
  const Aabb reach = aabb_of(face.outer).grown(kLooseTolerance);
  for_each_side(outlined, [&](const Vec3& p, const Vec3& q) {
    const auto line = reach.overlaps(aabb_of(p, q)) ? ray_new(p, q - p) : std::nullopt;
    if (!line) return;
    for (const LineInterval& inside : clip_line_to_face(face, *line)) {
      const double from = std::max(inside.t0, 0.0);
      const double to = std::min(inside.t1, distance(p, q));
      if (to - from > kTolerance) segments.push_back({line->at(from), line->at(to)});
    }
  });
}

}  // namespace

bool has_side_in(const FacePolygon& face, const Plane& plane) {
  bool found = false;
  for_each_side(face, [&](const Vec3& p, const Vec3& q) {
    found =
        found || (std::abs(plane.signed_distance(p)) <= kTolerance && std::abs(plane.signed_distance(q)) <= kTolerance);
  });
  return found;
}

std::optional<Ray> plane_meeting(const Plane& a, const Plane& b) {
  const Vec3 along = cross(a.normal, b.normal);
  if (!(length(along) > kParallelSine)) return std::nullopt;
  return ray_new((cross(a.normal, along) * b.d - cross(b.normal, along) * a.d) / length_squared(along), along);
}

std::vector<LineInterval> clip_line_to_face(const FacePolygon& face, const Ray& line) {
  const auto across = plane_from_point_normal(line.origin, cross(face.plane.normal, line.direction));
  if (!across) return {};
  return stretches_within(face, line, boundary_stops(face, *across, line));
}

std::vector<Segment> face_pair_segments(const FacePolygon& a, const FacePolygon& b) {
  if (const auto line = plane_meeting(a.plane, b.plane)) return crossing_segments(a, b, *line);
  std::vector<Segment> segments;
  if (b.outer.empty() || !lies_in_plane(b.outer.front(), a.plane)) return segments;
  add_sides_within(segments, b, a);
  add_sides_within(segments, a, b);
  return segments;
}

}  // namespace qm
