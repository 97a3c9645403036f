/*
 * Finds nearest points and distances between points, lines and segments, and builds the
 * intersection test on them. Places on a segment are worked out as parameters, 0 at its start and
 * 1 at its end, and then turned into points. The intersection test first handles segments no
 * longer than the tolerance, then nearly parallel pairs, then the general pair, which meets when
 * its closest approach is within tolerance. The order matters, since the later cases need both
 * segments to have a direction.
 */
#include "geom/segment.h"

#include <algorithm>
#include <cmath>

namespace qm {
namespace {

/// A segment whose squared length is at most this is a point.
constexpr double kPointLengthSquared = 1e-24;
/// Segments count as running together when the sine of their angle is at most this.
constexpr double kCollinearSine = 1e-4;

/// The parameter of the point of the segment that is nearest to `point`.
template <class Vec>
double nearest_parameter(const Vec& point, const Vec& a, const Vec& b) {
  // A segment without length, or one whose squared length overflows, yields 0 and so stands for
  // its start.
  const double size_squared = distance_squared(a, b);
  return size_squared > 0 && size_squared < kInfinity ? clamp01(dot(point - a, b - a) / size_squared) : 0;
}

/// The parameters at which the segments p + s u and q + t v pass closest, given p - q as `gap`.
LineParameters closest_segment_parameters(const Vec3& gap, const Vec3& u, const Vec3& v) {
  const double uu = dot(u, u);
  const double vv = dot(v, v);
  const double v_gap = dot(v, gap);
  if (uu <= kPointLengthSquared) return {0, vv > kPointLengthSquared ? clamp01(v_gap / vv) : 0};

  const double u_gap = dot(u, gap);
  const LineParameters at_second_start{clamp01(-u_gap / uu), 0};
  if (vv <= kPointLengthSquared) return at_second_start;

  const double uv = dot(u, v);
  const double determinant = uu * vv - uv * uv;
  // Parallel lines have no single closest pair, so s begins at 0 and is solved again below if the
  // t that follows leaves its segment.
  const double s = determinant > kPointLengthSquared * uu * vv ? clamp01((uv * v_gap - u_gap * vv) / determinant) : 0;
  const double t = (v_gap + uv * s) / vv;
  // When t leaves [0, 1] it is held at that end and s is solved for it. With p from (0,0,0) to
  // (4,0,0) and q from (1,1,0) to (1,3,0), t is -2 / 4 = -0.5, so the answer is t = 0 with s = 4 /
  // 16 = 0.25.
  if (t < 0) return at_second_start;
  if (t > 1) return {clamp01((uv - u_gap) / uu), 1};
  return {s, clamp01(t)};
}

/// Where `point`, which stands for a segment too short to have a direction, meets a segment.
std::optional<SegmentPoint> touch_segment(const Vec3& point, const Vec3& a, const Vec3& b, double tolerance) {
  const SegmentPoint nearest = closest_point_on_segment(point, a, b);
  if (distance(nearest.point, point) <= tolerance) return nearest;
  return std::nullopt;
}

std::optional<SegmentIntersection> intersect_parallel(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1,
                                                      double tolerance) {
  const Vec3 along = p1 - p0;
  if (point_line_distance(q0, p0, along) > tolerance || point_line_distance(q1, p0, along) > tolerance) {
    return std::nullopt;
  }
  const double size = length(along);
  const double s0 = dot(q0 - p0, along) / (size * size);
  const double s1 = dot(q1 - p0, along) / (size * size);
  // The second segment may run backwards, hence the sorting of s0 and s1. A first segment from x =
  // 0 to 10 and a second from 15 to 4 give s0 = 1.5 and s1 = 0.4, so low is 0.4, high is 1 and the
  // overlap runs from x = 4 to 10.
  const double low = std::max(std::min(s0, s1), 0.0);
  const double high = std::min(std::max(s0, s1), 1.0);
  // Ends that miss each other by up to the tolerance still touch; low then exceeds high, and their
  // middle is clamped back onto the first segment.
  if (low - tolerance / size > high) return std::nullopt;

  const auto at = [&](double t) { return SegmentPoint{p0 + along * clamp01(t), clamp01(t)}; };
  if ((high - low) * size > tolerance) return SegmentOverlap{at(low), at(high)};
  const SegmentPoint touch = at((low + high) / 2);
  return SegmentCrossing{touch.point, touch.t, nearest_parameter(touch.point, q0, q1)};
}

}  // namespace

SegmentPoint closest_point_on_segment(const Vec3& point, const Vec3& a, const Vec3& b) {
  const double t = nearest_parameter(point, a, b);
  return {t > 0 ? lerp(a, b, t) : a, t};
}

double point_segment_distance(const Vec3& point, const Vec3& a, const Vec3& b) {
  return distance(point, closest_point_on_segment(point, a, b).point);
}

double point_segment_distance_2d(Vec2 point, Vec2 a, Vec2 b) {
  return distance(point, lerp(a, b, nearest_parameter(point, a, b)));
}

bool point_near_segment(const Vec3& point, const Vec3& a, const Vec3& b, double tolerance) {
  return is_finite(point) && is_finite(a) && is_finite(b) && point_segment_distance(point, a, b) <= tolerance;
}

double point_line_distance(const Vec3& point, const Vec3& line_point, const Vec3& direction) {
  if (length_squared(direction) == 0) return distance(point, line_point);
  return length(cross(direction, point - line_point)) / length(direction);
}

std::optional<LineParameters> closest_line_parameters(const Vec3& p, const Vec3& u, const Vec3& q, const Vec3& v) {
  const double uu = dot(u, u);
  const double uv = dot(u, v);
  const double vv = dot(v, v);
  const double determinant = uu * vv - uv * uv;
  // The determinant is uu · vv times the squared sine of the angle, so a sine up to about 1e-9
  // counts as parallel. A zero direction makes both sides 0 and gives none too.
  if (!std::isfinite(determinant) || determinant <= 1e-18 * uu * vv) return std::nullopt;
  const double u_gap = dot(u, p - q);
  const double v_gap = dot(v, p - q);
  const double s = (uv * v_gap - vv * u_gap) / determinant;
  const double t = (uu * v_gap - uv * u_gap) / determinant;
  if (!std::isfinite(s) || !std::isfinite(t)) return std::nullopt;
  return LineParameters{s, t};
}

SegmentApproach segment_segment_closest(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1) {
  const auto [s, t] = closest_segment_parameters(p0 - q0, p1 - p0, q1 - q0);
  const Vec3 on_first = lerp(p0, p1, s);
  const Vec3 on_second = lerp(q0, q1, t);
  return {s, t, on_first, on_second, distance(on_first, on_second)};
}

std::optional<SegmentIntersection> intersect_segments(const Vec3& p0, const Vec3& p1, const Vec3& q0, const Vec3& q1,
                                                      double tolerance) {
  if (!is_finite(p0) || !is_finite(p1) || !is_finite(q0) || !is_finite(q1)) return std::nullopt;
  const double first_length = distance(p0, p1);
  const double second_length = distance(q0, q1);
  // A segment this short is represented by its midpoint, and its own parameter is reported as 0.
  if (first_length <= tolerance) {
    const auto touch = touch_segment(lerp(p0, p1, 0.5), q0, q1, tolerance);
    if (!touch) return std::nullopt;
    return SegmentCrossing{touch->point, 0, touch->t};
  }
  if (second_length <= tolerance) {
    const auto touch = touch_segment(lerp(q0, q1, 0.5), p0, p1, tolerance);
    if (!touch) return std::nullopt;
    return SegmentCrossing{touch->point, touch->t, 0};
  }
  // The cross product's length is both lengths times the sine of the angle. Pairs that run
  // together need their own path because they can share a whole stretch, which the closest
  // approach would reduce to one point.
  if (length(cross(p1 - p0, q1 - q0)) <= kCollinearSine * first_length * second_length) {
    return intersect_parallel(p0, p1, q0, q1, tolerance);
  }
  const SegmentApproach approach = segment_segment_closest(p0, p1, q0, q1);
  if (approach.distance <= tolerance) return SegmentCrossing{approach.on_first, approach.s, approach.t};
  return std::nullopt;
}

}  // namespace qm
