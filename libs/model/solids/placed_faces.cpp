/*
 * Places the faces of a container and of the instances nested in it into one common frame, each
 * with its path and bounds. `gather_faces` takes them all, while `gather_faces_near` goes down the
 * same tree but leaves out whatever lies away from the given boxes.
 */
#include "model/solids/placed_faces.h"

#include <unordered_map>
#include <utility>

#include "model/core/tolerances.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

class NearFaces {
 public:
  NearFaces(const Model& model, const BoxTree& boxes) : model_(model), boxes_(boxes) {}

  void gather(const Visit& visit) {
    const auto to_local = mat4_inverse(visit.transform);
    if (!to_local) return;
    // A coarse choice by the bounds of all boxes together, made in the container's own frame;
    // `is_near` then tests each placed face against the single boxes.
    const Aabb reach = aabb_transform(boxes_.bounds().grown(kTolerance), *to_local);
    for (const FaceId id : index_query_box(*visit.entities, reach, kTolerance)) {
      auto placed = make_placed_face(visit, id);
      if (placed && is_near(placed->bounds)) found.push_back(*std::move(placed));
    }
    // The faces of a container at this depth are still taken, but not its instances.
    if (visit.path.size() >= kMaxNestingDepth) return;
    for (const auto& [id, instance] : visit.entities->instances) {
      const Mat4 transform = visit.transform * instance.transform;
      if (!is_near(aabb_transform(definition_bounds(instance.definition), transform))) continue;
      Visit inner{&model_.definitions.at(instance.definition).entities, {instance.definition}, visit.path, transform};
      inner.path.push_back(id);
      gather(inner);
    }
  }

  std::vector<PlacedFace> found;

 private:
  bool is_near(const Aabb& box) const {
    bool near = false;
    // The assignment yields true, so the visitor returns false at the first hit: one box is
    // enough.
    boxes_.visit_overlapping(box.grown(kTolerance), [&](std::uint32_t) { return !(near = true); });
    return near;
  }

  const Aabb& definition_bounds(DefinitionId id) {
    // Measured once per definition, in its own frame, however many instances share it; the caller
    // applies each instance's transform.
    const auto [entry, is_new] = bounds_.try_emplace(id);
    if (is_new) entry->second = model_bounds(model_, TreeScope{{id}});
    return entry->second;
  }

  const Model& model_;
  const BoxTree& boxes_;
  std::unordered_map<DefinitionId, Aabb> bounds_;
};

}  // namespace

std::optional<PlacedFace> make_placed_face(const Visit& visit, FaceId face) {
  auto polygon = carried_face_polygon(*visit.entities, visit.entities->faces.at(face), visit.transform);
  if (!polygon) return std::nullopt;
  const Aabb bounds = aabb_of(polygon->outer);
  return PlacedFace{visit.path, face, *std::move(polygon), bounds};
}

void gather_faces(const Model& model, const Visit& start, std::vector<PlacedFace>& faces) {
  walk_from(model, start, {}, [&](const Visit& visit) {
    for (const auto& [id, face] : visit.entities->faces) {
      if (auto placed = make_placed_face(visit, id)) faces.push_back(*std::move(placed));
    }
  });
}

std::vector<PlacedFace> gather_faces_near(const Model& model, const Visit& start, const BoxTree& boxes) {
  NearFaces near(model, boxes);
  near.gather(start);
  // A member of a local object is not moved on return by itself, so without the move the list
  // would be copied.
  return std::move(near.found);
}

}  // namespace qm
