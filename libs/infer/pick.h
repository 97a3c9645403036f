#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/ray.h"
#include "infer/inference_result.h"
#include "infer/pick_scale.h"

// What lies under the pointer, without any snapping.
namespace qm {

class InferenceIndex;

/// An edge or a face under a pick ray, in world coordinates.
struct PickHit {
  IndexSource source;
  Vec3 point;        ///< The point of the edge nearest to the ray, or where the ray meets the face.
  double depth = 0;  ///< Its distance along the ray.
  Vec3 normal{};     ///< Of a face; zero for an edge.

  std::optional<EdgeId> edge() const;
  std::optional<FaceId> face() const;
  bool operator==(const PickHit&) const = default;
};

/// The visible edge nearest to the ray within 5 pixels, or else the first face that it meets.
std::optional<PickHit> infer_point(const InferenceIndex& index, const Ray& ray, const PickScale& scale);

/// The first face that the ray meets outside the instances that `passed` leads to, which are seen through.
std::optional<PickHit> infer_on_line(const InferenceIndex& index, const Ray& ray,
                                     std::span<const InstancePath> passed = {});

/// Every visible edge within 5 pixels of the ray.
std::vector<IndexSource> infer_edges(const InferenceIndex& index, const Ray& ray, const PickScale& scale);

}  // namespace qm
