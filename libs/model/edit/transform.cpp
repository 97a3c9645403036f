#include "model/edit/transform.h"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/arguments.h"
#include "model/edit/curves.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/face_plane.h"
#include "model/edit/fold.h"
#include "model/edit/texture_placement.h"
#include "model/edit/weld_vertices.h"
#include "model/topology/face_builder.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Inches. A face, or a part of one, that a move has squeezed narrower than this may go.
constexpr double kMaxLostWidth = 10 * kTolerance;

ModelError spoils_a_face() { return ModelError::degenerate("move would fold or invert a face"); }

/// Where each of `vertices` goes, in their order.
ModelResult<std::vector<Vec3>> target_points(const Entities& entities, const std::set<VertexId>& vertices,
                                             const Mat4& transform) {
  std::vector<Vec3> targets;
  targets.reserve(vertices.size());
  for (const VertexId vertex : vertices) {
    QM_TRY(require_entity(entities, vertex));
    targets.push_back(mat4_transform_point(transform, entities.vertices.at(vertex).position));
    QM_TRY(require_point(targets.back()));
  }
  return targets;
}

/// One move of a set of vertices, and the repair of the geometry around them.
class VertexMove {
 public:
  VertexMove(Entities& entities, const std::set<VertexId>& moved) : entities_(entities), moved_(moved) {}

  ModelResult<> run(const Mat4& transform, std::span<const Vec3> targets, Folding folding) {
    std::vector<FaceId> faces = faces_around(entities_, std::vector(moved_.begin(), moved_.end()));
    const std::set<FaceId> stretched = carry_textures(faces, transform);
    if (folding == Folding::On) plans_ = plan_face_folds(entities_, stretched);

    auto target = targets.begin();
    for (const VertexId vertex : moved_) move_vertex(entities_, vertex, *target++);
    transform_moved_arcs(entities_, moved_, transform);
    remap_ = weld_moved_vertices(entities_, moved_);

    const std::vector<VertexId> landed = landed_vertices();
    QM_TRY(require_edge_lengths(landed));
    if (!remap_.empty()) faces = faces_around(entities_, landed);
    // Splitting an edge discards the faces along it that are off their planes, so those are put right first.
    QM_TRY(flatten_bent_faces(faces));

    const Entities unsplit = entities_;
    split_edges(aabb_of(targets));
    if (!remap_.empty()) remove_pinched_faces(faces);
    QM_TRY(refill_lost_faces(unsplit));
    if (!plans_.empty() || !entities_.faces.shares_all_with(unsplit.faces)) faces = faces_around(entities_, landed);
    for (const FaceId face : faces) QM_TRY(fold_unless(test_face(face), face));
    // A lone edge that was folded onto its other end leaves nothing behind.
    for (const VertexId vertex : landed) remove_vertex_if_unused(entities_, vertex);
    return {};
  }

 private:
  /// Carries along the textures of the faces that move whole, and returns those that move only in part.
  std::set<FaceId> carry_textures(std::span<const FaceId> faces, const Mat4& transform) {
    std::set<FaceId> stretched;
    const auto moves = [&](VertexId vertex) { return moved_.contains(vertex); };
    for (const FaceId id : faces) {
      if (!std::ranges::all_of(face_vertices(entities_, id), moves)) {
        stretched.insert(stretched.end(), id);
        continue;
      }
      const Face& face = entities_.faces.at(id);
      const auto uv = carry_face_uv_maps(face.plane.normal, face.attrs.uv, painted_sides(face.attrs), transform);
      if (uv || face.attrs.uv) entities_.faces.at_mut(id).attrs.uv = uv;
    }
    return stretched;
  }

  /// The moved vertices, or the ones that they were merged into.
  std::vector<VertexId> landed_vertices() const {
    std::vector<VertexId> landed;
    for (const VertexId vertex : moved_) landed.push_back(surviving_vertex(remap_, vertex));
    return landed;
  }

  ModelResult<> require_edge_lengths(std::span<const VertexId> vertices) const {
    for (const VertexId vertex : vertices) {
      for (const EdgeId edge : entities_.vertices.at(vertex).edges) {
        if (edge_length(entities_, edge).value_or(0) <= kTolerance) return fail(ModelError::zero_length_edge());
      }
    }
    return {};
  }

  /// Refits the planes and folds the faces that have left theirs. A face without a plane is left: splitting its edges
  /// may yet show that it has collapsed.
  ModelResult<> flatten_bent_faces(std::span<const FaceId> faces) {
    for (const FaceId face : faces) {
      if (refit_face_plane(entities_, face)) QM_TRY(fold_unless(check_face_planar(entities_, face), face));
    }
    return {};
  }

  /// Splits the edges that moved vertices have landed on, then those that now pass through an unmoved vertex.
  /// A split that fails does not stop the move.
  void split_edges(const Aabb& moved_box) {
    for (const VertexId vertex : moved_) std::ignore = split_edges_at_vertex(entities_, vertex);
    for (const VertexId vertex : vertices_near_box(entities_, moved_box, kTolerance)) {
      if (!moved_.contains(vertex)) std::ignore = split_edges_at_vertex(entities_, vertex);
    }
  }

  void remove_pinched_faces(std::span<const FaceId> faces) {
    for (const FaceId id : faces) {
      if (const Face* face = entities_.faces.get(id); face && repeated_edge(*face)) remove_face(entities_, id);
    }
  }

  /// A face whose sides have come to run along each other, as when a hole is moved against its rim, has loops that no
  /// longer hold. What it covered in `earlier` is filled again from the edges as they are now.
  ModelResult<> refill_lost_faces(const Entities& earlier) {
    std::vector<FaceId> lost;
    entities_.faces.for_each_change(earlier.faces, [&](FaceId id, const Face*, const Face* now) {
      if (!now) lost.push_back(id);
    });
    Entities scratch = earlier;
    for (const FaceId id : lost) {
      const DetachedFace old = detach_face(scratch, id, earlier.faces.at(id).plane.normal).value();
      double missing = polygon_area(old.points.outer, old.points.holes);
      for (const FaceId piece : rebuild_faces_on_plane(entities_, old.plane, {}, {&old, 1}).created) {
        missing -= face_area(entities_, piece).value();
      }
      if (missing > kMaxLostWidth * aabb_diagonal(aabb_of(old.points.outer))) return fail(spoils_a_face());
    }
    return {};
  }

  ModelResult<> test_face(FaceId face) {
    QM_TRY(refit_face_plane(entities_, face));
    QM_TRY(check_face_planar(entities_, face));
    if (check_face(entities_, face, entities_.faces.at(face))) return {};
    return fail(spoils_a_face());
  }

  /// Folds a face that has failed a test; the failure stands when there is no plan for that.
  ModelResult<> fold_unless(const ModelResult<>& verdict, FaceId face) {
    const auto plan = plans_.find(face);
    if (verdict || plan == plans_.end()) return verdict;
    QM_TRY(fold_face(entities_, face, plan->second, remap_));
    return {};
  }

  Entities& entities_;
  const std::set<VertexId>& moved_;
  std::map<FaceId, FoldPlan> plans_;
  VertexRemap remap_;
};

ModelResult<> transform_instances(Entities& entities, const std::set<InstanceId>& instances, const Mat4& transform) {
  for (const InstanceId id : instances) {
    Mat4& placement = entities.instances.at_mut(id).transform;
    placement = transform * placement;
    if (!mat4_is_finite(placement)) return fail(ModelError::non_finite());
  }
  return {};
}

}  // namespace

ModelResult<> transform_geometry(Entities& entities, const EntitySet& selection, const Mat4& transform,
                                 Folding folding) {
  if (!mat4_is_finite(transform)) return fail(ModelError::non_finite());
  if (!mat4_inverse(transform)) return fail(ModelError::degenerate("singular transform"));
  const std::set<VertexId> moved = selection_vertices(selection, entities);
  const std::vector<Vec3> targets = QM_TRY(target_points(entities, moved, transform));
  for (const InstanceId instance : selection.instances) QM_TRY(require_entity(entities, instance));

  return run_edit(entities, [&]() -> ModelResult<> {
    if (!moved.empty()) QM_TRY(VertexMove(entities, moved).run(transform, targets, folding));
    return transform_instances(entities, selection.instances, transform);
  });
}

FacePoints transformed(FacePoints points, const Mat4& transform) {
  for (Vec3& point : points.outer) point = mat4_transform_point(transform, point);
  for (std::vector<Vec3>& hole : points.holes) {
    for (Vec3& point : hole) point = mat4_transform_point(transform, point);
  }
  return points;
}

}  // namespace qm
