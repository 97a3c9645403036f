/*
 * Collects the straight lines that a point may be held to and chooses among them by their distance
 * from the pointer in pixels. The constructor fills `lines_` in a fixed order: axes through the
 * anchor, lines from the reference edge, then axes through recent points. The crossing search
 * relies on the first group standing in front, and `best` lets the earlier line win a tie. A lock
 * bypasses the list: its line is built afresh from the anchor.
 */
#include "infer/inference_lines.h"

#include <algorithm>
#include <cmath>

#include "base/overloaded.h"
#include "model/core/tolerances.h"

namespace qm {

InferenceResult InferenceLine::result_at(const Vec3& point) const {
  InferenceResult result = new_inference_result(point, kind, axis);
  result.direction = course.direction;
  result.guide = {hint_start.value_or(course.origin), point};
  return result;
}

InferenceLines::InferenceLines(const InferenceEngine& engine, const InferenceIndex& index, std::optional<Vec3> anchor)
    : index_(index), anchor_(anchor), edge_(engine.reference_edge) {
  const auto add_axes = [&](const Vec3& origin, InferenceKind kind) {
    for (const Axis axis : kAxes) lines_.push_back(along_axis(origin, kind, axis));
  };
  if (anchor) add_axes(*anchor, InferenceKind::OnAxis);
  if (edge_) add_edge_lines(*edge_);
  for (const Vec3& point : engine.recent_points) {
    // A recent point at the anchor would only repeat the anchor's three axis lines.
    if (!anchor || distance(point, *anchor) > kTolerance) add_axes(point, InferenceKind::FromPoint);
  }
}

InferenceLine InferenceLines::along_axis(const Vec3& origin, InferenceKind kind, Axis axis) const {
  return {{origin, index_.axis(axis)}, kind, axis};
}

bool InferenceLines::is_along_an_axis(const Vec3& direction) const {
  return std::ranges::any_of(kAxes, [&](Axis axis) { return vectors_parallel(direction, index_.axis(axis), 1e-6); });
}

std::optional<InferenceLine> InferenceLines::from_edge(EdgeLock relation) const {
  const auto along = anchor_ && edge_ ? vec3_normalize_checked(edge_->b - edge_->a) : std::nullopt;
  if (!along) return std::nullopt;
  if (relation == EdgeLock::Parallel) return InferenceLine{{*anchor_, *along}, InferenceKind::Parallel};
  // The part of the way to the edge that runs across it leads to the foot of the perpendicular.
  // From anchor (0,0,0) to an edge from (2,3,0) to (8,3,0) it is (0,3,0), which gives the
  // direction (0,1,0).
  const Vec3 to_foot = perpendicular_part(edge_->a - *anchor_, *along);
  // Written as a negation so that a NaN length is refused too.
  if (!(length(to_foot) > kTolerance)) return std::nullopt;
  return InferenceLine{{*anchor_, to_foot / length(to_foot)}, InferenceKind::Perpendicular};
}

void InferenceLines::add_edge_lines(const Segment& edge) {
  const auto extension = ray_new(edge.a, edge.b - edge.a);
  if (!extension) return;
  // An anchor on the edge's own line has no perpendicular, and its parallel is the extension.
  if (const auto perpendicular = from_edge(EdgeLock::Perpendicular)) {
    for (const InferenceLine& line : {from_edge(EdgeLock::Parallel).value(), *perpendicular}) {
      // The anchor's own axis lines already cover these directions.
      if (!is_along_an_axis(line.course.direction)) lines_.push_back(line);
    }
  }
  lines_.push_back({.course = *extension, .kind = InferenceKind::ExtendEdge, .hint_start = anchor_ ? edge.b : edge.a});
}

std::optional<InferenceLine> InferenceLines::locked(const InferenceLock& lock) const {
  using Line = std::optional<InferenceLine>;
  if (!anchor_) return std::nullopt;
  return match(
      lock, [&](AxisLock held) -> Line { return along_axis(*anchor_, InferenceKind::OnAxis, held.axis); },
      [&](EdgeLock relation) { return from_edge(relation); },
      [&](const LineLock& held) -> Line {
        const auto line = ray_new(*anchor_, held.direction);
        return line ? Line({*line, held.kind, held.axis}) : std::nullopt;
      },
      [](const Plane&) { return Line(); });
}

std::optional<InferenceResult> InferenceLines::from_point_crossing(const Sight& sight) const {
  std::optional<InferenceResult> best;
  double best_pixels = kInfinity;
  for (const InferenceLine& axis : lines_) {
    // Axis lines through the anchor stand first, so any other kind ends the search. Without an
    // anchor there are none, and no crossing is found.
    if (axis.kind != InferenceKind::OnAxis) break;
    for (const InferenceLine& other : lines_) {
      if (other.kind != InferenceKind::FromPoint) continue;
      const auto crossing = sight.crossing(axis.course, other.course);
      if (!crossing || std::abs(crossing->t) <= kTolerance) continue;
      // The lines must meet in space. With unrotated axes and the anchor at (0,0,0), the X line
      // meets the Y line through (5,3,0) at (5,0,0), but passes the one through (5,3,2) at a
      // distance of 2.
      if (point_line_distance(crossing->point, other.course.origin, other.course.direction) > kTolerance) continue;
      const auto approach = sight.to_point(crossing->point, kPointAperture);
      if (!approach || approach->pixels >= best_pixels) continue;
      best_pixels = approach->pixels;
      // The course stays the anchor's axis, while the hint is drawn from the recent point.
      best = InferenceLine{axis.course, InferenceKind::FromPoint, axis.axis, other.course.origin}.result_at(
          crossing->point);
      best->dashed = true;
    }
  }
  return best;
}

std::optional<LineSnap> InferenceLines::best(const Sight& sight) const {
  constexpr double kFromPointHandicap = 1;
  std::optional<LineSnap> best;
  double best_score = kInfinity;
  for (const InferenceLine& line : lines_) {
    const auto approach = sight.to_line(line.course, kLineAperture);
    if (!approach) continue;
    // On the edge itself there is nothing to extend. `edge_` is set here, because lines of this
    // kind are added only for a reference edge.
    if (line.kind == InferenceKind::ExtendEdge && point_near_segment(approach->point, edge_->a, edge_->b, kTolerance))
      continue;
    // A line through a recent point or along the last edge that runs behind the face under the pointer would put the
    // point out of sight.
    const bool hint = line.kind == InferenceKind::FromPoint || line.kind == InferenceKind::ExtendEdge;
    if (hint && !sight.sees(*approach)) continue;
    // A line through a recent point at 3 pixels scores 4 and loses to an axis line through the
    // anchor at 3.5.
    const double score = approach->pixels + (line.kind == InferenceKind::FromPoint ? kFromPointHandicap : 0);
    if (score >= best_score) continue;
    best_score = score;
    best = {line, approach->point};
  }
  return best;
}

}  // namespace qm
