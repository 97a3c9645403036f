/*
 * Attaches a single moved instance to the face it is dropped on. One function tells which face
 * under the pointer would take it; the other, after the move, checks that face again, turns the
 * instance to stand on it if necessary, and glues it. A drop that cannot be glued is no error.
 */
#include "engine/editing/glue_drop.h"

#include "engine/edit_context.h"
#include "engine/picking.h"
#include "engine/session.h"
#include "model/components/glue.h"
#include "model/components/instances.h"

namespace qm {
namespace {

bool may_glue(const Session& session, const EntitySet& moved, FaceId id) {
  // One entity in all, and at least one instance, means that the first instance is the whole set.
  if (moved.size() != 1 || moved.instances.empty()) return false;
  const ComponentInstance* instance = open_entities(session).instances.get(*moved.instances.begin());
  const Face* face = open_entities(session).faces.get(id);
  return instance && face &&
         glue_accepts(session.model.definitions.at(instance->definition).behavior.glue_to, face->plane.normal);
}

// Rebuilds the transform from the face's normal, keeping only the lengths of the old axes; the
// former rotation is lost. The spot under the pointer, taken at height zero in the instance, stays
// at the drop point: at scale 2, held at x = 3 and dropped at x = 10, the origin lands at 4 if the
// x axis keeps its direction.
ModelResult<Mat4> stood_on_plane(const Mat4& transform, const Plane& plane, const Vec3& drop_point) {
  const Mat4 inverse = QM_TRY(ok_or(mat4_inverse(transform), ModelError::degenerate("instance transform")));
  const Mat4 upright = QM_TRY(ok_or(transform_from_normal({}, plane.normal), ModelError::degenerate("face normal")));
  const Mat4 sized =
      upright * mat4_scale({length(transform.axis(0)), length(transform.axis(1)), length(transform.axis(2))});
  const Vec3 held = at_height(mat4_transform_point(inverse, drop_point).xy(), 0);
  return mat4_translation(plane.project(drop_point - mat4_transform_vector(sized, held))) * sized;
}

}  // namespace

std::optional<FaceId> glue_face_under_pointer(const Session& session, const EntitySet& moved,
                                              const PointerEvent& event) {
  const std::optional<FaceId> face = context_face_of(session, pick_face(session, event));
  return face && may_glue(session, moved, *face) ? face : std::nullopt;
}

EngineResult<> glue_after_move(Session& session, const EntitySet& moved, const GlueDrop& drop) {
  if (!may_glue(session, moved, drop.face)) return {};
  const Owner owner = edit_context(session);
  const InstanceId id = *moved.instances.begin();
  // An instance that fits already keeps its transform, and with it its rotation.
  if (!instance_fits_face(session.model, owner, id, drop.face)) {
    Entities& entities = open_entities_mut(session);
    const Mat4 stood =
        QM_TRY(stood_on_plane(entities.instances.at(id).transform, entities.faces.at(drop.face).plane, drop.point));
    if (!require_placeable(stood)) return {};
    entities.instances.at_mut(id).transform = stood;
  }
  // Asked again because the transform may have just changed. If it still does not fit, the
  // instance stays where it now stands, unglued.
  if (!instance_fits_face(session.model, owner, id, drop.face)) return {};
  return glue_to_face(model_mut(session), owner, id, drop.face);
}

}  // namespace qm
