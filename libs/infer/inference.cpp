/*
 * Turns a pointer ray into the one point that the user most likely means, with a kind that says
 * why. `run_inference` replaces unusable input, lets a `Pass` try the kinds of inference in a
 * fixed order, and stores the result in the engine. The first kind that answers wins, from locks
 * and point snaps through edges, guides, lines and faces down to the ground and free space. The
 * engine carries state between queries: the lock and recent centres are read here, while the
 * reference edge, recent points and last result are written.
 */
#include "infer/inference.h"

#include <algorithm>
#include <cmath>

#include "infer/inference_index.h"
#include "infer/inference_lines.h"
#include "infer/sight.h"
#include "infer/snap_points.h"
#include "model/core/tolerances.h"

namespace qm {
namespace {

/// Inches along the ray, for a point that nothing else places.
constexpr double kFreeDepth = 1000;

/// One query with a usable ray. It tries one kind of inference after another.
class Pass {
 public:
  Pass(InferenceEngine& engine, const InferenceIndex& index, const InferenceQuery& query)
      : engine_(engine),
        index_(index),
        anchor_(query.anchor),
        sight_(index, query.ray, query.scale),
        near_(index.near(query.ray, query.scale, kPointAperture)),
        lines_(engine, index, query.anchor) {}

  // The point snap is found before the lock is asked, because a lock does not lose to a snap but
  // takes its position from it. The best line is handed to the edge and guide steps first, so that
  // a crossing with either is reported before the line alone.
  InferenceResult run() {
    const Found snap = best_snap_point(index_, sight_, near_, engine_.recent_centres);
    if (const Found found = locked(snap)) return *found;
    if (snap) return *snap;
    if (const Found found = lines_.from_point_crossing(sight_)) return *found;

    const auto line = lines_.best(sight_);
    if (const Found found = on_edge(line)) return *found;
    if (const Found found = on_guide(line)) return *found;
    if (line) return on_line(*line);
    if (const Found found = on_face()) return *found;
    if (const Found found = on_ground()) return *found;
    return in_space();
  }

 private:
  using Found = std::optional<InferenceResult>;

  // A lock that is no plane and gives no line yields nothing, and the query goes on as if
  // unlocked.
  Found locked(const Found& snap) const {
    if (!engine_.lock) return std::nullopt;
    Found result;
    if (const auto* plane = std::get_if<Plane>(&*engine_.lock)) result = held_in(*plane, snap);
    if (const auto line = lines_.locked(*engine_.lock)) result = held_on(*line, snap);
    if (result) result->locked = true;
    return result;
  }

  // A snap is dropped onto the plane: with the plane z = 0, (3, 4, 5) becomes (3, 4, 0). Without a
  // snap the ray decides, and if it misses the plane, the anchor or else a point on the ray is
  // projected.
  InferenceResult held_in(const Plane& plane, const Found& snap) const {
    const Vec3 point =
        snap ? plane.project(snap->point)
             : ray_plane_hit(sight_.ray(), plane).value_or(plane.project(anchor_.value_or(sight_.ray().at(1))));
    InferenceResult result = new_inference_result(point, InferenceKind::OnFace);
    result.face_normal = plane.normal;
    return result;
  }

  // A snap gives the foot of its perpendicular: on the x axis, (3, 4, 0) becomes (3, 0, 0).
  // Without one, the infinite aperture accepts the line however far from the pointer it lies.
  InferenceResult held_on(const InferenceLine& held, const Found& snap) const {
    const Ray& line = held.course;
    if (snap) return held.result_at(line.at(dot(snap->point - line.origin, line.direction)));
    const auto approach = sight_.to_line(line, kInfinity);
    return held.result_at(approach ? approach->point : line.origin);
  }

  /// Makes `result` say that it lies where `line` crosses an edge or a guide.
  InferenceResult crossed_by(const LineSnap& line, InferenceResult result) const {
    result.direction = line.line.course.direction;
    if (anchor_) result.guide = {*anchor_, result.point};
    return result;
  }

  /// The point of the line at which it crosses the edge under the pointer.
  std::optional<Vec3> crossing_with(const Ray& line, const Segment& edge) const {
    // Only the stretch of the line beside the edge can be nearest to it, and a short one keeps the point exact.
    const double to_start = dot(edge.a - line.origin, line.direction);
    const double to_end = dot(edge.b - line.origin, line.direction);
    // The edge may run against the line, hence the minimum and maximum. Ends at 5 and 2 give the
    // stretch from 1 to 6. The margin of 1 on each side also leaves some length when the edge is
    // perpendicular and both values are equal.
    const SegmentApproach closest = segment_segment_closest(line.at(std::min(to_start, to_end) - 1),
                                                            line.at(std::max(to_start, to_end) + 1), edge.a, edge.b);
    const bool crosses = sight_.seem_to_cross(closest.on_first, closest.distance);
    return crosses && sight_.to_point(closest.on_first, kPointAperture) ? std::optional(closest.on_first)
                                                                        : std::nullopt;
  }

  Found on_edge(const std::optional<LineSnap>& line) {
    const auto nearest = sight_.nearest_edge(near_.segments);
    if (!nearest) return std::nullopt;
    const auto& [ends, edge, placement] = *nearest->segment;
    engine_.reference_edge = ends;
    if (const auto crossing = line ? crossing_with(line->line.course, ends) : std::nullopt) {
      return crossed_by(*line, result_in(index_, placement, edge, *crossing, InferenceKind::Intersection));
    }
    InferenceResult result = result_in(index_, placement, edge, nearest->approach.point, InferenceKind::OnEdge);
    result.direction = vec3_normalize_checked(ends.b - ends.a);
    return result;
  }

  Found on_guide(const std::optional<LineSnap>& line) {
    const IndexGuide* guide = nullptr;
    Approach nearest{.point = {}, .pixels = kInfinity};
    for (const IndexGuide& other : index_.guides()) {
      const auto approach = other.direction ? sight_.to_line(other.line(), kLineAperture) : std::nullopt;
      if (!approach || !sight_.sees(*approach) || approach->pixels >= nearest.pixels) continue;
      guide = &other;
      nearest = *approach;
    }
    if (!guide) return std::nullopt;

    InferenceResult result;
    const auto crossing = line ? sight_.crossing(guide->line(), line->line.course) : std::nullopt;
    if (crossing && sight_.to_point(crossing->point, kPointAperture)) {
      result = crossed_by(*line, new_inference_result(crossing->point, InferenceKind::Intersection));
    } else {
      // A guide has no ends, so a stretch around the nearest point serves as the reference edge.
      // The direction is present, because the loop passes over guides without one.
      engine_.reference_edge = {nearest.point - *guide->direction, nearest.point + *guide->direction};
      result = new_inference_result(nearest.point, InferenceKind::OnGuide);
      result.direction = guide->direction;
    }
    result.annotation = guide->annotation;
    return result;
  }

  static InferenceResult on_line(const LineSnap& snap) {
    InferenceResult result = snap.line.result_at(snap.point);
    result.dashed = result.kind == InferenceKind::ExtendEdge || result.kind == InferenceKind::FromPoint;
    return result;
  }

  Found on_face() const {
    const auto& hit = sight_.face();
    if (!hit) return std::nullopt;
    InferenceResult result =
        result_in(index_, hit->placement, hit->face, sight_.ray().at(hit->depth), InferenceKind::OnFace);
    result.face_normal = hit->normal;
    return result;
  }

  Found on_ground() const {
    const auto point = ray_plane_hit(sight_.ray(), Plane{});
    // A ray almost level with the ground can meet it extremely far away. Such a hit counts as a
    // miss, and the query falls through to `in_space`.
    if (!point || std::max(std::abs(point->x), std::abs(point->y)) > kMaxCoordinate) return std::nullopt;
    InferenceResult result = new_inference_result(*point, InferenceKind::GroundPlane);
    result.face_normal = kUnitZ;
    return result;
  }

  InferenceResult in_space() const {
    const Ray& ray = sight_.ray();
    // Keeps the depth of the anchor: one 40 along the ray gives a point at 40, and one behind its
    // origin is clamped to 0.
    const Vec3 point = ray.at(anchor_ ? std::max(dot(*anchor_ - ray.origin, ray.direction), 0.0) : kFreeDepth);
    return new_inference_result(is_finite(point) ? point : Vec3{}, InferenceKind::Free);
  }

  InferenceEngine& engine_;
  const InferenceIndex& index_;
  std::optional<Vec3> anchor_;
  Sight sight_;
  NearRay near_;
  InferenceLines lines_;
};

}  // namespace

InferenceResult run_inference(InferenceEngine& engine, const InferenceIndex& index, const InferenceQuery& query) {
  const PickScale scale = pick_scale_is_valid(query.scale) ? query.scale : OrthographicScale{};
  const auto anchor = query.anchor && is_finite(*query.anchor) ? query.anchor : std::nullopt;
  const auto ray = usable_pick_ray(query.ray);
  const InferenceResult result = ray ? Pass(engine, index, {scale, anchor, *ray}).run()
                                     : new_inference_result(anchor.value_or(Vec3{}), InferenceKind::Free);
  // A locked result was moved onto the plane or line, so its point need not be one of the model's
  // and is not remembered.
  if (is_point_snap(result.kind) && result.kind != InferenceKind::Origin && !result.locked) {
    infer_add_recent_point(engine, result.point);
  }
  engine.last = result;
  return result;
}

}  // namespace qm
