/*
 * Finds the lines along which chosen faces meet each other, the model or the open container, and
 * draws them as edges in that container. The chosen faces are first gathered in the container's
 * frame, `FaceCrossings` then collects the cuts, and the edges are added last. A face is known by
 * its path and id, and the chosen ones must stay sorted by that key, because both passing over a
 * group and recognising a chosen face rely on the order.
 */
#include "model/solids/intersect_faces.h"

#include <algorithm>
#include <tuple>

#include "model/core/tolerances.h"
#include "model/edit/intersection_edges.h"
#include "model/solids/face_cuts.h"
#include "model/solids/placed_faces.h"

namespace qm {
namespace {

// Exactly this many still pass. 6,325 chosen faces of the open container make 19,999,650 pairs
// among themselves; one face more makes 20,005,975 and fails.
constexpr std::uint64_t kMaxFacePairs = 20'000'000;

auto key_of(const PlacedFace& face) { return std::tie(face.path, face.face); }

BoxTree tree_of(std::span<const PlacedFace> faces) {
  std::vector<Aabb> boxes;
  for (const PlacedFace& face : faces) boxes.push_back(face.bounds);
  return BoxTree(boxes);
}

/// The chosen faces, and then those within the chosen instances. They come out ordered by `key_of`.
ModelResult<std::vector<PlacedFace>> chosen_faces(const Model& model, const Visit& context, const EntitySet& chosen) {
  std::vector<PlacedFace> faces;
  for (const FaceId id : chosen.faces) {
    QM_TRY(require_entity(*context.entities, id));
    if (auto placed = make_placed_face(context, id)) faces.push_back(*std::move(placed));
  }
  for (const InstanceId id : chosen.instances) {
    QM_TRY(require_entity(*context.entities, id));
    const ComponentInstance& instance = context.entities->instances.at(id);
    const ComponentDefinition* definition = find_definition(model, instance.definition);
    if (!definition) continue;
    // The result lies in the open container's frame, so the instance's own transform is enough,
    // while the path runs on from the open one to give the same keys as a walk from the root.
    Visit inner{&definition->entities, {instance.definition}, context.path, instance.transform};
    inner.path.push_back(id);
    gather_faces(model, inner, faces);
  }
  // Also reached when faces were chosen but none could be placed.
  if (faces.empty()) return fail(ModelError::empty_selection());
  return faces;
}

/// Collects the cuts between pairs of faces, in the frame of the open container.
class FaceCrossings {
 public:
  FaceCrossings(std::span<const PlacedFace> chosen, const InstancePath& open_path)
      : chosen_(chosen), open_path_(open_path) {}

  /// Every pair counts, though only those whose bounds meet can have a cut.
  ModelResult<> cut_among_chosen() {
    const BoxTree tree = tree_of(chosen_);
    for (std::size_t i = 0; i < chosen_.size(); ++i) {
      const PlacedFace& face = chosen_[i];
      // Later faces of the same group directly follow this one, so one search passes over them.
      // With A and B in the open container and C and D in one group, the counts are 3, 2, 0 and 0:
      // every pair but C with D.
      const auto later = chosen_.subspan(i + 1);
      const auto first_partner =
          std::ranges::partition_point(later, [&](const PlacedFace& other) { return are_shut_in(face, other); });
      QM_TRY(count(later.end() - first_partner));
      for (const std::uint32_t k : tree.find_overlapping(face.bounds.grown(kLooseTolerance))) {
        if (k > i && !are_shut_in(face, chosen_[k])) cut(face, chosen_[k]);
      }
    }
    return {};
  }

  ModelResult<> cut_with(std::span<const PlacedFace> others) {
    const BoxTree tree = tree_of(others);
    for (const PlacedFace& face : chosen_) {
      for (const std::uint32_t k : tree.find_overlapping(face.bounds.grown(kTolerance))) {
        const PlacedFace& other = others[k];
        // The others can include chosen faces. The one with the lower key cuts such a pair, and an
        // equal key keeps a face from meeting itself.
        const bool has_had_its_turn = key_of(other) <= key_of(face) && is_chosen(other);
        if (has_had_its_turn || are_shut_in(face, other)) continue;
        QM_TRY(count(1));
        cut(face, other);
      }
    }
    return {};
  }

  std::vector<Segment> segments;
  // `cut_among_chosen` also counts pairs whose bounds lie apart; `cut_with` counts only those
  // whose bounds meet.
  std::uint64_t pairs = 0;

 private:
  bool are_shut_in(const PlacedFace& a, const PlacedFace& b) const { return a.path == b.path && a.path != open_path_; }

  bool is_chosen(const PlacedFace& face) const {
    return std::ranges::binary_search(chosen_, key_of(face), std::less{}, key_of);
  }

  ModelResult<> count(std::uint64_t more) {
    pairs += more;
    if (pairs > kMaxFacePairs) return fail(ModelError::limit_exceeded("face pairs to intersect"));
    return {};
  }

  void cut(const PlacedFace& a, const PlacedFace& b) {
    const std::vector<Segment> found = face_pair_segments(a.polygon, b.polygon);
    segments.insert(segments.end(), found.begin(), found.end());
  }

  std::span<const PlacedFace> chosen_;
  const InstancePath& open_path_;
};

/// The root, as it lies in the frame of the open container.
Visit root_seen_from(const Model& model, const InstancePath& open_path) {
  return {.entities = &model.root,
          .transform = mat4_inverse(path_transform(model, open_path).value()).value_or(Mat4{})};
}

}  // namespace

ModelResult<IntersectResult> intersect_faces(Model& model, const InstancePath& open_path, const EntitySet& chosen,
                                             IntersectMode mode) {
  const auto owner = resolve_instance_path(model, open_path);
  if (!owner) return fail(ModelError::not_allowed("the open group no longer exists"));
  const Visit context{QM_TRY(entities_of(model, *owner)), *owner, open_path};
  const std::vector<PlacedFace> faces = QM_TRY(chosen_faces(model, context, chosen));

  FaceCrossings crossings(faces, open_path);
  if (mode == IntersectMode::WithSelection) {
    QM_TRY(crossings.cut_among_chosen());
  } else {
    const Visit start = mode == IntersectMode::WithModel ? root_seen_from(model, open_path) : context;
    QM_TRY(crossings.cut_with(gather_faces_near(model, start, tree_of(faces))));
  }
  // Fetched for change only once all cuts are known, so a failure before this draws no edge.
  Entities& entities = *QM_TRY(entities_of_mut(model, *owner));
  return IntersectResult{QM_TRY(add_intersection_edges(entities, crossings.segments)), crossings.segments.size(),
                         crossings.pairs};
}

}  // namespace qm
