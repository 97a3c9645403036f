#pragma once

#include <optional>
#include <variant>

#include "geom/vec.h"

// Segments and lines. The segment from a to b is a + t (b - a) with the parameter t in [0, 1].

namespace qm {

/// A straight piece between two points.
struct Segment {
  Vec3 a;
  Vec3 b;

  bool operator==(const Segment&) const = default;
};

/// A point on a segment, with its parameter.
struct SegmentPoint {
  Vec3 point;
  double t = 0;
};

/// The point of the segment nearest to `point`; `a` when the segment has no length.
SegmentPoint closest_point_on_segment(const Vec3& point, const Vec3& a, const Vec3& b);

double point_segment_distance(const Vec3& point, const Vec3& a, const Vec3& b);

/// The same in a plane.
double point_segment_distance_2d(Vec2 point, Vec2 a, Vec2 b);

/// Whether everything is finite and `point` lies within `tolerance` of the segment.
bool point_near_segment(const Vec3& point, const Vec3& a, const Vec3& b, double tolerance);

/// The distance from an endless line; from `line_point` when `direction` is zero.
double point_line_distance(const Vec3& point, const Vec3& line_point, const Vec3& direction);

/// A place on each of two lines, in multiples of their directions.
struct LineParameters {
  double s = 0;
  double t = 0;
};

/// Where the lines p + s u and q + t v pass closest; none when they are parallel or have no direction.
std::optional<LineParameters> closest_line_parameters(const Vec3& p, const Vec3& u, const Vec3& q, const Vec3& v);

/// Where two segments pass closest: `s` is the parameter on the first, `t` on the second.
struct SegmentApproach {
  double s = 0;
  double t = 0;
  Vec3 on_first;
  Vec3 on_second;
  double distance = 0;
};

SegmentApproach segment_segment_closest(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1);

/// Two segments meet in one point, at `t1` on the first and `t2` on the second.
struct SegmentCrossing {
  Vec3 point;
  double t1 = 0;
  double t2 = 0;
};

/// Two segments run together. Both ends are given on the first segment, `start` before `end`.
struct SegmentOverlap {
  SegmentPoint start;
  SegmentPoint end;
};

using SegmentIntersection = std::variant<SegmentCrossing, SegmentOverlap>;

/// How the segments meet, within `tolerance`; none when they do not. An overlap no longer than the tolerance is a
/// crossing, and a segment no longer than the tolerance is a point.
std::optional<SegmentIntersection> intersect_segments(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1,
                                                      double tolerance);

}  // namespace qm
