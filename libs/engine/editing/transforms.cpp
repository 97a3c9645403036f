/*
 * Moves, copies and mirrors sets of entities in the open context. A move changes the entities in
 * place, bending faces only where that is allowed and needed, while copies are made from a
 * snapshot. A flip is a scaling by -1 along one axis, sent down either path. Only a flip that
 * copies commits its change here; after the other operations that is left to the caller.
 */
#include "engine/editing/transforms.h"

#include <algorithm>

#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/instance_boxes.h"
#include "model/edit/copy.h"
#include "model/edit/faces.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

/// The faces that a move of `set` takes along whole.
std::vector<FaceId> faces_within(const Entities& entities, const EntitySet& set) {
  const std::set<VertexId> moved = selection_vertices(set, entities);
  std::vector<FaceId> faces = faces_around(entities, std::vector(moved.begin(), moved.end()));
  // A face goes along whole only if all its vertices move. With just the top of a box selected,
  // the top qualifies, but each side has two vertices that stay behind.
  std::erase_if(faces, [&](FaceId face) {
    return !std::ranges::all_of(face_vertices(entities, face), [&](VertexId vertex) { return moved.contains(vertex); });
  });
  return faces;
}

// Only these two errors concern the shape that a face would take; after others a second attempt
// with folds is not made.
bool folding_may_help(const ModelError& error) {
  return error.kind == ModelError::Kind::NotPlanar || error.kind == ModelError::Kind::Degenerate;
}

}  // namespace

EngineResult<EntitySet> collect_targets(const Session& session, std::span<const EntityId> ids) {
  const Entities& entities = open_entities(session);
  for (const EntityId id : ids) QM_TRY(require_entity(entities, id));
  return EntitySet::of(ids);
}

Aabb entity_set_bounds(const Session& session, const EntitySet& set) {
  const Entities& entities = open_entities(session);
  Aabb box;
  // Vertices give the extent of the loose geometry, and instances add their own boxes below. An id
  // that is not found adds nothing, and an empty set leaves the box empty.
  for (const VertexId id : selection_vertices(set, entities)) {
    if (const auto position = vertex_position(entities, id)) box.add(*position);
  }
  InstanceBoxes boxes(session.model);
  for (const InstanceId id : set.instances) {
    if (const ComponentInstance* instance = entities.instances.get(id)) box.add(boxes.of(*instance));
  }
  return box;
}

EngineResult<> move_set_transformed(Session& session, const EntitySet& set, const Mat4& transform, Folding folding) {
  if (set.empty()) return fail(ModelError::empty_selection());
  QM_TRY(ensure_unlocked(session, set));
  Entities& entities = open_entities_mut(session);
  // A negative determinant means a mirroring, which reverses the winding of faces carried whole.
  // They are noted before the move and turned back after it; faces that are only partly moved are
  // left alone.
  const auto turned_inside_out = mat4_determinant(transform) < 0 ? faces_within(entities, set) : std::vector<FaceId>();

  // Most moves bend nothing, and planning folds is dear: try without first.
  ModelResult<> moved = transform_geometry(entities, set, transform);
  // Loose edges and vertices may fold their neighbours even when folding is off. A set with a face
  // or an instance folds only on request.
  const bool may_fold = folding == Folding::On || (set.faces.empty() && set.instances.empty());
  if (!moved && may_fold && folding_may_help(moved.error())) {
    moved = transform_geometry(entities, set, transform, Folding::On);
  }
  QM_TRY(moved);
  for (const FaceId face : turned_inside_out) flip_face(entities, face);
  return {};
}

EngineResult<EntitySet> copy_set_transformed(Session& session, const EntitySet& set, const Mat4& transform) {
  // One transform gives exactly one copy, so there is a front element once the call has succeeded.
  return QM_TRY(copy_set_repeatedly(session, set, {&transform, 1})).front();
}

EngineResult<std::vector<EntitySet>> copy_set_repeatedly(Session& session, const EntitySet& set,
                                                         std::span<const Mat4> transforms) {
  if (transforms.size() > kMaxCopies) return failed("at most {} copies", kMaxCopies);
  if (set.empty()) return fail(ModelError::empty_selection());
  Entities& entities = open_entities_mut(session);
  // A copy that overlaps the originals splits them, so all are made from the container as it is now.
  const Entities source = entities;
  std::vector<EntitySet> copies;
  // The copies come in the order of the transforms. Each reads from the snapshot and writes to the
  // live container, so it never picks up pieces of an earlier copy.
  for (const Mat4& transform : transforms) copies.push_back(QM_TRY(copy_geometry(entities, source, set, transform)));
  return copies;
}

EntitySet union_of(std::span<const EntitySet> sets) {
  EntitySet all;
  for (const EntitySet& set : sets) {
    for (const EntityId id : set.ids()) all.insert(id);
  }
  return all;
}

EngineResult<EntitySet> flip_set(Session& session, const EntitySet& set, Axis axis, const Vec3& centre,
                                 Copying copying) {
  // For the x axis the factors are (-1, 1, 1): with the centre at x = 5, a point at x = 7 lands at
  // 3. The determinant is negative, so a move also turns the faces back.
  const Mat4 mirror = mat4_scale_about_point(centre, Vec3{1, 1, 1} - 2 * axis_vector(axis));
  if (copying == Copying::Off) {
    QM_TRY(move_set_transformed(session, set, mirror));
    return set;
  }
  const EntitySet copy = QM_TRY(copy_set_transformed(session, set, mirror));
  commit_change(session, copy);
  return copy;
}

}  // namespace qm
