/*
 * Measures how far things lie from a pick ray in screen pixels and whether the first face hides
 * them. The constructor finds that face once; the methods for points, lines and segments make an
 * Approach through within, and sees compares its depth with the face. Being near and being visible
 * are separate questions, so a caller that needs both must ask both, as edges_under does.
 */
#include "infer/sight.h"

#include <algorithm>
#include <cmath>

#include "model/core/tolerances.h"

namespace qm {

std::optional<Ray> usable_pick_ray(const Ray& ray) {
  if (!Aabb{{}, {}}.grown(kMaxCoordinate).contains(ray.origin)) return std::nullopt;
  return ray_new(ray.origin, ray.direction);
}

Sight::Sight(const InferenceIndex& index, const Ray& ray, const PickScale& scale)
    : ray_(ray), scale_(scale), face_(index.first_face_hit(ray)) {}

std::optional<Approach> Sight::within(double aperture, const Vec3& point, double depth, double gap) const {
  // The pixel size is taken at the point itself: a gap of 0.2 where a pixel is 0.05 makes 4
  // pixels, which is within an aperture of 5.
  const double pixels = gap / pixel_size_at(scale_, point);
  return pixels <= aperture ? std::optional(Approach{point, depth, pixels}) : std::nullopt;
}

std::optional<Approach> Sight::to_point(const Vec3& point, double aperture) const {
  const double depth = dot(point - ray_.origin, ray_.direction);
  // The negated form refuses a NaN depth too. The dot product is a depth only because the ray's
  // direction has unit length.
  if (!(depth > 0 && depth < kInfinity)) return std::nullopt;
  return within(aperture, point, depth, distance(point, ray_.at(depth)));
}

std::optional<Approach> Sight::to_line(const Ray& line, double aperture) const {
  const auto closest = closest_line_parameters(line.origin, line.direction, ray_.origin, ray_.direction);
  // A line almost parallel to the ray can come closest to it far outside the model, so the place
  // along the line is bounded as well.
  if (!closest || !(closest->t > 0) || !(std::abs(closest->s) <= kMaxCoordinate)) return std::nullopt;
  const Vec3 point = line.at(closest->s);
  return within(aperture, point, closest->t, distance(point, ray_.at(closest->t)));
}

std::optional<Approach> Sight::to_segment(const Segment& segment, double aperture) const {
  const auto closest = ray_segment_closest(ray_, segment.a, segment.b);
  if (!closest) return std::nullopt;
  return within(aperture, lerp(segment.a, segment.b, closest->segment_t), closest->ray_t, closest->distance);
}

bool Sight::sees(const Approach& approach) const {
  constexpr double kDepthSlackPixels = 10;
  // With a face at depth 100 and pixels of 0.05, things down to 100.5 plus the tolerance still
  // count as seen.
  return !face_ ||
         approach.depth <= face_->depth + kDepthSlackPixels * pixel_size_at(scale_, approach.point) + kTolerance;
}

bool Sight::seem_to_cross(const Vec3& point, double gap) const {
  return gap <= std::max(pixel_size_at(scale_, point) / 2, kTolerance);
}

std::optional<SegmentPoint> Sight::crossing(const Ray& line, const Ray& other) const {
  if (vectors_parallel(line.direction, other.direction, kCrossingSine)) return std::nullopt;
  const auto closest = closest_line_parameters(line.origin, line.direction, other.origin, other.direction);
  if (!closest) return std::nullopt;
  // The point is on `line`, and its parameter counts in lengths of line.direction, so a direction
  // of b - a gives 0 at a and 1 at b.
  const Vec3 point = line.at(closest->s);
  if (!seem_to_cross(point, distance(point, other.at(closest->t)))) return std::nullopt;
  return SegmentPoint{point, closest->s};
}

std::vector<EdgeApproach> Sight::edges_under(std::span<const IndexSegment> segments) const {
  std::vector<EdgeApproach> edges;
  for (const IndexSegment& segment : segments) {
    const auto approach = to_segment(segment.ends, kLineAperture);
    // The pointer is into the caller's span, which must outlive the result.
    if (approach && sees(*approach)) edges.push_back({&segment, *approach});
  }
  return edges;
}

std::optional<EdgeApproach> Sight::nearest_edge(std::span<const IndexSegment> segments) const {
  const std::vector<EdgeApproach> edges = edges_under(segments);
  if (edges.empty()) return std::nullopt;
  return *std::ranges::min_element(edges, {}, [](const EdgeApproach& edge) { return edge.approach.pixels; });
}

}  // namespace qm
