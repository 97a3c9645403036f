#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/ray.h"
#include "infer/inference_index.h"
#include "infer/pick_scale.h"

namespace qm {

/// Pixels. How near the pointer must be to a point or a crossing, and to an edge or a line.
inline constexpr double kPointAperture = 8;
inline constexpr double kLineAperture = 5;

/// The sine below which two lines count as parallel and so do not cross.
inline constexpr double kCrossingSine = 1e-9;

/// The ray with a unit direction; none when it has no direction or starts outside all model space.
std::optional<Ray> usable_pick_ray(const Ray& ray);

/// The point of something that is nearest to the pick ray.
struct Approach {
  Vec3 point;
  double depth = 0;   ///< Along the ray.
  double pixels = 0;  ///< From the ray.
};

struct EdgeApproach {
  const IndexSegment* segment;
  Approach approach;
};

/// The view along one pick ray: how near things are to it on the screen, and whether a face hides them. A
/// `Ray` that is called a line runs on both ways.
class Sight {
 public:
  /// `ray` has a unit direction.
  Sight(const InferenceIndex& index, const Ray& ray, const PickScale& scale);

  const Ray& ray() const { return ray_; }
  const std::optional<FaceHit>& face() const { return face_; }

  /// Each is none when the point or line lies behind the ray's origin or farther from the ray than `aperture` pixels.
  std::optional<Approach> to_point(const Vec3& point, double aperture) const;
  std::optional<Approach> to_line(const Ray& line, double aperture) const;

  /// None when the segment is farther from the ray than `aperture` pixels.
  std::optional<Approach> to_segment(const Segment& segment, double aperture) const;

  /// Whether it lies in front of the first face, or hardly behind it.
  bool sees(const Approach& approach) const;

  /// Whether two things that pass each other at `point`, `gap` apart, seem to cross there.
  bool seem_to_cross(const Vec3& point, double gap) const;

  /// The place on `line` at which `other` seems to cross it.
  std::optional<SegmentPoint> crossing(const Ray& line, const Ray& other) const;

  /// Those of `segments` that are visible under the pointer, in their order.
  std::vector<EdgeApproach> edges_under(std::span<const IndexSegment> segments) const;

  /// The first of the nearest among them.
  std::optional<EdgeApproach> nearest_edge(std::span<const IndexSegment> segments) const;

 private:
  std::optional<Approach> within(double aperture, const Vec3& point, double depth, double gap) const;

  Ray ray_;
  PickScale scale_;
  std::optional<FaceHit> face_;
};

}  // namespace qm
