/*
 * Finds the edges and faces that a ray hits. Each query first makes the ray usable and gives an
 * empty answer if it cannot. The edge queries then ask the index for nearby segments and let a
 * Sight drop those that are hidden or too far off, while a face is simply the first one met.
 */
#include "infer/pick.h"

#include "infer/inference_index.h"
#include "infer/sight.h"

namespace qm {
namespace {

std::optional<PickHit> face_pick(const InferenceIndex& index, const Ray& ray, const std::optional<FaceHit>& hit) {
  if (!hit) return std::nullopt;
  return PickHit{index.source(hit->placement, hit->face), ray.at(hit->depth), hit->depth, hit->normal};
}

template <class Key>
std::optional<Key> id_if(EntityId id) {
  return std::holds_alternative<Key>(id) ? std::optional(std::get<Key>(id)) : std::nullopt;
}

}  // namespace

std::optional<EdgeId> PickHit::edge() const { return id_if<EdgeId>(source.id); }

std::optional<FaceId> PickHit::face() const { return id_if<FaceId>(source.id); }

std::optional<PickHit> infer_point(const InferenceIndex& index, const Ray& ray, const PickScale& scale) {
  const auto usable = usable_pick_ray(ray);
  if (!usable) return std::nullopt;
  const Sight sight(index, *usable, scale);
  // The edge found below points into near.segments, so this must stay a named local until the hit
  // is built.
  const NearRay near = index.near(*usable, scale, kLineAperture);
  const auto edge = sight.nearest_edge(near.segments);
  // The face that the Sight has already found serves only when no edge is within reach.
  if (!edge) return face_pick(index, *usable, sight.face());
  return PickHit{index.source(edge->segment->placement, edge->segment->edge), edge->approach.point,
                 edge->approach.depth};
}

std::optional<PickHit> infer_on_line(const InferenceIndex& index, const Ray& ray,
                                     std::span<const InstancePath> passed) {
  const auto usable = usable_pick_ray(ray);
  return usable ? face_pick(index, *usable, index.first_face_hit(*usable, passed)) : std::nullopt;
}

std::vector<IndexSource> infer_edges(const InferenceIndex& index, const Ray& ray, const PickScale& scale) {
  const auto usable = usable_pick_ray(ray);
  if (!usable) return {};
  const NearRay near = index.near(*usable, scale, kLineAperture);
  std::vector<IndexSource> edges;
  // The edges point into near and not into the temporary Sight, so they stay valid in the loop.
  for (const EdgeApproach& edge : Sight(index, *usable, scale).edges_under(near.segments)) {
    edges.push_back(index.source(edge.segment->placement, edge.segment->edge));
  }
  return edges;
}

}  // namespace qm
