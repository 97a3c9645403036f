/*
 * Works out where a component stands, upright at a point or on a face, and adds it to the open
 * context. A face can be looked up by point first and passed on in the spot. Placing then computes
 * the transform, adds the instance, glues it if it fits, and selects it last.
 */
#include "engine/editing/placing.h"

#include <cmath>

#include "engine/edit_context.h"
#include "engine/selection.h"
#include "engine/session.h"
#include "model/components/glue.h"
#include "model/components/instances.h"
#include "model/topology/proximity.h"

namespace qm {

// The index gives only faces whose boxes are near, so the distance to the plane is tested next,
// and at last the face found under the point must be this very one.
std::optional<FaceId> glue_face_at(const Entities& entities, GlueTo glue_to, const Vec3& point) {
  if (!is_finite(point)) return std::nullopt;
  for (const FaceId id : index_query_box(entities, {point, point}, kGlueTolerance)) {
    const Plane& plane = entities.faces.at(id).plane;
    if (std::abs(plane.signed_distance(point)) > kGlueTolerance) continue;
    if (face_under_point(entities, glue_to, plane, point) == id) return id;
  }
  return std::nullopt;
}

ModelResult<Mat4> placement_transform(const Entities& entities, const ComponentSpot& spot, double angle) {
  const Mat4 turn = QM_TRY(ok_or(mat4_rotation(kUnitZ, angle), ModelError::non_finite()));
  if (!spot.face) return mat4_translation(spot.point) * turn;
  QM_TRY(require_entity(entities, *spot.face));
  const Plane& plane = entities.faces.at(*spot.face).plane;
  const std::optional<Mat4> standing = transform_from_normal(plane.project(spot.point), plane.normal);
  if (!standing) return fail(ModelError::degenerate("placement"));
  // The turn stands on the right and so acts first, about the component's own axis, before it is
  // stood along the normal.
  return *standing * turn;
}

EngineResult<InstanceId> place_instance(Session& session, DefinitionId definition, const ComponentSpot& spot,
                                        double angle) {
  const Mat4 transform = QM_TRY(placement_transform(open_entities(session), spot, angle));
  const Owner owner = edit_context(session);
  Model& model = model_mut(session);
  const InstanceId instance = QM_TRY(add_instance(model, owner, definition, transform));
  // An instance that does not fit the face stays where it was placed, unglued.
  if (spot.face && instance_fits_face(model, owner, instance, *spot.face)) {
    QM_TRY(glue_to_face(model, owner, instance, spot.face));
  }
  commit_change(session, {.instances = {instance}});
  return instance;
}

}  // namespace qm
