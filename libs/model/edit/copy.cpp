/*
 * Rebuilds the chosen entities by position: each one is carried through the matrix and drawn again
 * in the target. Faces go first, because they record which edges they have covered and which copy
 * stands for each original, and the later steps read both. Curves follow once the edges are in
 * place, then instances. The ids to return are settled last, after all drawing is done.
 */
#include "model/edit/copy.h"

#include <algorithm>
#include <set>
#include <unordered_map>

#include "model/components/instances.h"
#include "model/edit/curves.h"
#include "model/edit/draw.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/edit/texture_placement.h"
#include "model/edit/transform.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// One copy of some entities.
class Copy {
 public:
  // All three arguments are held by reference and must outlive the object. A negative determinant,
  // such as -1 for a scale of (-1, 1, 1), means that the copied outlines wind the other way.
  Copy(Entities& target, const Entities& source, const Mat4& transform)
      : target_(target), source_(source), transform_(transform), mirrored_(mat4_determinant(transform) < 0) {}

  // Spends the object, as `made_` is moved out at the end.
  ModelResult<EntitySet> of(const EntitySet& chosen) && {
    for (const FaceId id : chosen.faces) {
      if (source_.faces.contains(id)) QM_TRY(copy_face(id));
    }
    for (const EdgeId id : chosen.edges) {
      // The insert fails for an edge that a copied face has already covered, so an edge chosen
      // together with its face is not drawn twice.
      if (source_.edges.contains(id) && copied_edges_.insert(id).second) QM_TRY(copy_loose_edge(id));
    }
    copy_curves_of_set(target_, source_, copied_edges_, transform_);
    for (const InstanceId id : chosen.instances) {
      if (source_.instances.contains(id)) QM_TRY(copy_instance(id));
    }
    settle_ids();
    return std::move(made_);
  }

 private:
  Vec3 placed(const Vec3& point) const { return mat4_transform_point(transform_, point); }

  /// Lays a loop's edges ahead of its face if they have attributes. Edges that are there already keep their own.
  ModelResult<> lay_edges_with_attributes(const Loop& loop) {
    const auto plain = [&](EdgeUse use) { return source_.edges.at(use.edge).attrs == EdgeAttrs{}; };
    if (std::ranges::all_of(loop, plain)) return {};
    const std::vector<Vec3> corners = loop_points(source_, loop);
    for (std::size_t i = 0; i < loop.size(); ++i) {
      // Side i runs from corner i to the next one, wrapping at the last, so `loop[i]` is the
      // source edge whose attributes it takes.
      const SegmentEdges side =
          QM_TRY(add_segment(target_, placed(corners[i]), placed(corners[(i + 1) % loop.size()])));
      for (const EdgeId created : side.created)
        target_.edges.at_mut(created).attrs = source_.edges.at(loop[i].edge).attrs;
    }
    return {};
  }

  ModelResult<> copy_face(FaceId id) {
    const Face& face = source_.faces.at(id);
    // Read before anything is drawn, as the test below tells a new face from an older one by its
    // id.
    const FaceId newest_before{target_.next_id};
    QM_TRY(lay_edges_with_attributes(face.outer));
    for (const Loop& hole : face.inner) QM_TRY(lay_edges_with_attributes(hole));
    const FacePoints points = transformed(face_points(source_, face), transform_);
    const FaceId copy = QM_TRY(add_face_outline(target_, points.outer, points.holes));

    // A face that was in that very place stands for the copy, and keeps its front.
    if (mirrored_ && copy > newest_before) flip_face(target_, copy);
    FaceAttrs& attrs = target_.faces.at_mut(copy).attrs = face.attrs;
    // The texture maps are worked out from the source's normal and attributes, and replace those
    // that the line above copied unchanged.
    attrs.uv = carry_face_uv_maps(face.plane.normal, face.attrs.uv, painted_sides(face.attrs), transform_);

    // Covers the holes too. These edges are then skipped as loose ones, but still get their curves
    // and a place in the result.
    for_each_use(face, [&](EdgeUse use) { copied_edges_.insert(use.edge); });
    face_copies_[id] = copy;
    made_.faces.insert(copy);
    return {};
  }

  ModelResult<> copy_loose_edge(EdgeId id) {
    const Segment line = edge_points(source_, id).value();
    for (const EdgeId piece : QM_TRY(draw_edge(target_, placed(line.a), placed(line.b)))) {
      target_.edges.at_mut(piece).attrs = source_.edges.at(id).attrs;
    }
    return {};
  }

  ModelResult<> copy_instance(InstanceId id) {
    ComponentInstance instance = source_.instances.at(id);
    instance.transform = transform_ * instance.transform;
    // The product is checked, not just the matrix: two finite factors can overflow, and a scale of
    // 0 along one axis leaves no inverse.
    if (!mat4_is_finite(instance.transform)) return fail(ModelError::non_finite());
    if (!mat4_inverse(instance.transform)) return fail(ModelError::degenerate("singular transform"));
    instance.locked = false;
    // Works only because faces are copied before instances. If the face was not copied, the
    // instance keeps the id it had.
    if (instance.glued_to && face_copies_.contains(*instance.glued_to)) {
      instance.glued_to = face_copies_.at(*instance.glued_to);
    }
    made_.instances.insert(QM_TRY(insert_instance(target_, std::move(instance))));
    return {};
  }

  /// Later parts of the copy may have split earlier ones, so its edges are known only now.
  void settle_ids() {
    std::erase_if(made_.faces, [&](FaceId face) { return !target_.faces.contains(face); });
    for (const EdgeId original : copied_edges_) {
      const Segment line = edge_points(source_, original).value();
      // Drawing the line again gives the edges that lie along it now, whatever pieces they have
      // become. A line that fails is left out of the result and does not fail the copy.
      const auto pieces = add_segment(target_, placed(line.a), placed(line.b));
      if (!pieces) continue;
      for (const EdgeUse use : pieces->uses) made_.edges.insert(use.edge);
    }
  }

  Entities& target_;
  const Entities& source_;
  const Mat4& transform_;
  bool mirrored_;
  std::set<EdgeId> copied_edges_;  ///< Of the source.
  // From a face of the source to its copy in the target.
  std::unordered_map<FaceId, FaceId> face_copies_;
  EntitySet made_;
};

}  // namespace

ModelResult<EntitySet> copy_geometry(Entities& target, const Entities& source, const EntitySet& chosen,
                                     const Mat4& transform) {
  if (!mat4_is_finite(transform)) return fail(ModelError::non_finite());
  return run_edit(target, [&] { return Copy(target, source, transform).of(chosen); });
}

}  // namespace qm
