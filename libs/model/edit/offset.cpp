#include "model/edit/offset.h"

#include <algorithm>
#include <cmath>

#include "geom/box_tree.h"
#include "geom/loop_union.h"
#include "geom/plane.h"
#include "geom/polygon.h"
#include "geom/ring.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

using Points = std::vector<Vec3>;

/// The longest mitre, in multiples of the distance.
constexpr double kMitreLimit = 50;

/// One more than the cosine of a corner's turn; below this the line turns back on itself.
constexpr double kReversal = 1e-6;

bool is_usable_distance(double distance) { return std::isfinite(distance) && std::abs(distance) > kTolerance; }

std::vector<Points> loops_of(const FacePoints& face) {
  std::vector<Points> loops{face.outer};
  loops.insert(loops.end(), face.holes.begin(), face.holes.end());
  return loops;
}

/// Segments that are searched by place.
class SegmentIndex {
 public:
  explicit SegmentIndex(std::vector<Segment> segments) : segments_(std::move(segments)) {
    std::vector<Aabb> boxes;
    for (const auto& [a, b] : segments_) boxes.push_back(aabb_of(a, b));
    tree_ = BoxTree(boxes);
  }

  /// Whether `test(index, segment)` holds for a segment whose box meets `box`.
  template <class Test>
  bool any_in(const Aabb& box, Test test) const {
    bool found = false;
    tree_.visit_overlapping(box, [&](std::size_t index) {
      found = test(index, segments_[index]);
      return !found;
    });
    return found;
  }

  /// Whether two segments cross or touch for whose indices, the lower first, `counts` holds.
  template <class Counts>
  bool any_meet(Counts counts) const {
    for (std::size_t i = 0; i < segments_.size(); ++i) {
      const Segment& first = segments_[i];
      const auto meets_first = [&](std::size_t j, const Segment& second) {
        return i < j && counts(i, j) && intersect_segments(first.a, first.b, second.a, second.b, kTolerance);
      };
      if (any_in(aabb_of(first.a, first.b).grown(kLooseTolerance), meets_first)) return true;
    }
    return false;
  }

 private:
  std::vector<Segment> segments_;
  BoxTree tree_;
};

std::vector<Segment> loop_segments(std::span<const Points> loops) {
  std::vector<Segment> segments;
  for (const Points& loop : loops) std::ranges::copy(polyline_segments(loop, true), std::back_inserter(segments));
  return segments;
}

/// What some loops of one plane enclose, by the even-odd rule.
class Region {
 public:
  Region(const Plane& plane, std::span<const Points> loops) : basis_(plane), border_(flat(loop_segments(loops))) {}

  bool border_is_within(double reach, const Vec3& point) const {
    const Vec3 p = flat(point);
    return border_.any_in(aabb_of(p, p).grown(reach), [&](std::size_t, const Segment& side) {
      return point_segment_distance(p, side.a, side.b) < reach;
    });
  }

  /// Whether `point` lies inside and clear of the border.
  bool holds(const Vec3& point) const {
    const Vec3 p = flat(point);
    bool inside = false;
    border_.any_in({p, {kInfinity, p.y, 0}}, [&](std::size_t, const Segment& side) {
      if (crosses_ray(side.a.xy(), side.b.xy(), p.xy())) inside = !inside;
      return false;
    });
    return inside && !border_is_within(kTolerance, point);
  }

  bool holds_all(std::span<const Vec3> points) const {
    return std::ranges::all_of(points, [&](const Vec3& point) { return holds(point); });
  }

  bool holds_any(std::span<const Vec3> points) const {
    return std::ranges::any_of(points, [&](const Vec3& point) { return holds(point); });
  }

 private:
  Vec3 flat(const Vec3& point) const { return at_height(basis_.to_2d(point), 0); }

  std::vector<Segment> flat(std::vector<Segment> segments) const {
    for (Segment& segment : segments) segment = {flat(segment.a), flat(segment.b)};
    return segments;
  }

  PlaneBasis basis_;
  SegmentIndex border_;
};

/// The unit vectors to the left of the sides before and after a corner.
struct Corner {
  Vec3 point;
  Vec3 left_before;
  Vec3 left_after;

  /// Where the two sides meet once both have moved by `distance`; none when the corner is too sharp.
  std::optional<Vec3> mitred(double distance) const {
    const double spread = dot(left_before, left_after) + 1;
    if (spread < kReversal) return std::nullopt;
    const Vec3 step = (left_before + left_after) * distance / spread;
    return length(step) <= kMitreLimit * std::abs(distance) ? std::optional(point + step) : std::nullopt;
  }
};

Points distinct_points(std::span<const Vec3> points, bool closed) {
  if (closed) return distinct_ring_points(points, kTolerance);
  Points kept;
  for (const Vec3& point : points) {
    if (kept.empty() || distance(kept.back(), point) > kTolerance) kept.push_back(point);
  }
  return kept;
}

/// The corners of a line, where the end of an open one counts as straight. Empty when it cannot be offset.
std::vector<Corner> corners_of(std::span<const Vec3> line, const Vec3& normal, bool closed) {
  const Points points = distinct_points(line, closed);
  const std::optional<Vec3> up = vec3_normalize_checked(normal);
  if (!up || points.size() < (closed ? 3u : 2u) || points.size() > kMaxChainLength) return {};

  std::vector<Vec3> lefts;
  for (const auto& [a, b] : polyline_segments(points, closed)) {
    const std::optional<Vec3> along = vec3_normalize_checked(b - a);
    if (!along) return {};
    lefts.push_back(cross(*up, *along));
  }
  std::vector<Corner> corners;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3& before = i > 0 ? lefts[i - 1] : closed ? lefts.back() : lefts.front();
    corners.push_back({points[i], before, i < lefts.size() ? lefts[i] : before});
  }
  return corners;
}

bool keeps_every_side(std::span<const Corner> corners, std::span<const Segment> moved_sides) {
  for (std::size_t i = 0; i < moved_sides.size(); ++i) {
    const Vec3 before = corners[(i + 1) % corners.size()].point - corners[i].point;
    const Vec3 after = moved_sides[i].b - moved_sides[i].a;
    if (!(length(after) > kTolerance && dot(after, before) > 0)) return false;
  }
  return true;
}

bool crosses_itself(const std::vector<Segment>& sides, bool closed) {
  return SegmentIndex(sides).any_meet(
      [&](std::size_t i, std::size_t j) { return j > i + 1 && !(closed && i == 0 && j + 1 == sides.size()); });
}

bool any_loops_meet(std::span<const Points> loops) {
  std::vector<std::size_t> loop_of_side;
  for (std::size_t i = 0; i < loops.size(); ++i) loop_of_side.insert(loop_of_side.end(), loops[i].size(), i);
  return SegmentIndex(loop_segments(loops)).any_meet([&](std::size_t i, std::size_t j) {
    return loop_of_side[i] != loop_of_side[j];
  });
}

std::optional<Points> mitred_line(std::span<const Vec3> line, const Vec3& normal, bool closed, double distance) {
  const std::vector<Corner> corners = corners_of(line, normal, closed);
  Points moved;
  for (const Corner& corner : corners) {
    const std::optional<Vec3> point = corner.mitred(distance);
    if (!point) return std::nullopt;
    moved.push_back(*point);
  }
  if (moved.empty() || !all_finite(moved)) return std::nullopt;
  const std::vector<Segment> sides = polyline_segments(moved, closed);
  if (!keeps_every_side(corners, sides) || crosses_itself(sides, closed)) return std::nullopt;
  return moved;
}

/// Each loop that can be offset at all, with its sharp corners bevelled, wherever that takes it.
std::vector<Points> bevelled_loops(std::span<const Points> loops, const Vec3& normal, double distance) {
  std::vector<Points> bevelled;
  for (const Points& loop : loops) {
    Points moved;
    for (const Corner& corner : corners_of(loop, normal, true)) {
      if (const std::optional<Vec3> point = corner.mitred(distance)) {
        moved.push_back(*point);
      } else {
        moved.push_back(corner.point + corner.left_before * distance);
        moved.push_back(corner.point + corner.left_after * distance);
      }
    }
    if (!moved.empty() && all_finite(moved)) bevelled.push_back(std::move(moved));
  }
  return bevelled;
}

/// Whether the `moved` loops of a face lie where they belong: all in the face for an inward offset, and otherwise the
/// outer one outside it and each of the others in its hole.
bool on_the_right_side(std::span<const Points> loops, std::span<const Points> moved, const Plane& plane, bool inward) {
  const Region face(plane, loops);
  if (inward) {
    const Region within_outer(plane, moved.first(1));
    return std::ranges::all_of(moved, [&](const Points& loop) { return face.holds_all(loop); }) &&
           std::ranges::all_of(moved.subspan(1), [&](const Points& hole) { return within_outer.holds_all(hole); });
  }
  for (std::size_t i = 1; i < loops.size(); ++i) {
    if (!Region(plane, loops.subspan(i, 1)).holds_all(moved[i])) return false;
  }
  return !face.holds_any(moved.front());
}

/// One loop for each of the face's, as long as none of them has to be trimmed.
std::optional<std::vector<Points>> mitred_loops(std::span<const Points> loops, const Plane& plane, double distance) {
  std::vector<Points> moved;
  for (const Points& loop : loops) {
    std::optional<Points> line = mitred_line(loop, plane.normal, true, distance);
    if (!line) return std::nullopt;
    moved.push_back(*std::move(line));
  }
  if (!on_the_right_side(loops, moved, plane, distance > 0) || any_loops_meet(moved)) return std::nullopt;
  return moved;
}

/// Cuts the offset loops where they cross, and keeps the pieces that stay the whole distance away from the face's own.
std::vector<Points> trimmed_loops(std::span<const Points> loops, const Plane& plane, double distance) {
  const std::vector<Points> bevelled = bevelled_loops(loops, plane.normal, distance);
  if (bevelled.size() < loops.size()) return {};

  const Region face(plane, loops);
  const double clearance = 0.999999 * std::abs(distance) - kTolerance;
  std::vector<Points> pieces = union_loops_in_plane(bevelled, plane);
  std::erase_if(pieces, [&](const Points& piece) {
    return std::ranges::any_of(polyline_segments(piece, true), [&](const Segment& side) {
      return face.border_is_within(clearance, side.a) || face.border_is_within(clearance, midpoint(side.a, side.b));
    });
  });
  return pieces;
}

std::optional<Plane> plane_of(const FacePoints& face, const Vec3& normal) {
  return face.outer.empty() ? std::nullopt : plane_from_point_normal(face.outer.front(), normal);
}

/// Of equally near segments the first. There must be one.
Segment nearest_segment(std::span<const Segment> segments, const Vec3& point) {
  return std::ranges::min(segments, {}, [&](const Segment& s) { return point_segment_distance(point, s.a, s.b); });
}

}  // namespace

std::vector<Segment> polyline_segments(std::span<const Vec3> points, bool closed) {
  std::vector<Segment> segments;
  for (std::size_t i = 1; i < points.size(); ++i) segments.push_back({points[i - 1], points[i]});
  if (closed && !points.empty()) segments.push_back({points.back(), points.front()});
  return segments;
}

std::optional<OffsetPolyline> offset_chain(const PlanarChain& chain, double distance) {
  if (!is_usable_distance(distance)) return std::nullopt;
  std::optional<Points> points = mitred_line(chain.points, chain.normal, chain.closed, distance);
  if (!points) return std::nullopt;
  return OffsetPolyline{*std::move(points), chain.closed};
}

Result<std::vector<OffsetPolyline>> offset_face_loops(const FacePoints& face, const Vec3& normal, double distance,
                                                      OffsetOverlap overlap) {
  if (!is_usable_distance(distance)) return fail("the offset distance must be larger than zero");
  const Plane plane = QM_TRY(ok_or(plane_of(face, normal), "the face is degenerate"));
  const std::vector<Points> loops = loops_of(face);

  auto moved =
      overlap == OffsetOverlap::Allow ? bevelled_loops(loops, normal, distance) : mitred_loops(loops, plane, distance);
  if (!moved) moved = trimmed_loops(loops, plane, distance);
  if (moved->empty()) return fail("the offset is too large for this face");

  std::vector<OffsetPolyline> lines;
  for (Points& loop : *moved) lines.push_back({std::move(loop), true});
  return lines;
}

std::optional<double> face_cursor_offset(const FacePoints& face, const Vec3& normal, const Vec3& cursor) {
  const std::optional<Plane> plane = plane_of(face, normal);
  if (!plane) return std::nullopt;
  const Vec3 point = plane->project(cursor);
  const Segment side = nearest_segment(loop_segments(loops_of(face)), point);
  const double away = point_segment_distance(point, side.a, side.b);
  if (!std::isfinite(away)) return std::nullopt;
  return point_in_polygon(point, *plane, face.outer, face.holes, kTolerance) == PointInPolygon::Inside ? away : -away;
}

std::optional<double> chain_cursor_offset(std::span<const Vec3> points, const Vec3& normal, const Vec3& cursor) {
  if (points.size() < 2) return std::nullopt;
  const Segment side = nearest_segment(polyline_segments(points, false), cursor);
  const double away = point_segment_distance(cursor, side.a, side.b);
  return dot(cursor - side.a, cross(normal, side.b - side.a)) >= 0 ? away : -away;
}

}  // namespace qm
