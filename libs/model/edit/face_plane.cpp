/*
 * Takes a face's plane anew from its outer loop, or tests the face's corners against the plane
 * already stored.
 */
#include "model/edit/face_plane.h"

#include "geom/polygon.h"
#include "model/topology/coplanar.h"
#include "model/topology/lookups.h"

namespace qm {

ModelResult<> refit_face_plane(Entities& entities, FaceId face) {
  QM_TRY(require_entity(entities, face));
  const std::optional<Plane> plane = polygon_normal(loop_points(entities, entities.faces.at(face).outer));
  if (!plane) return fail(ModelError::degenerate("face plane"));
  // The face is fetched for writing only when the plane differs, so one that has not moved is left
  // untouched.
  if (*plane != entities.faces.at(face).plane) entities.faces.at_mut(face).plane = *plane;
  return {};
}

ModelResult<> check_face_planar(const Entities& entities, FaceId face) {
  QM_TRY(require_entity(entities, face));
  const Face& record = entities.faces.at(face);
  if (!face_lies_in_plane(entities, record, record.plane)) return fail(ModelError::not_planar());
  return {};
}

}  // namespace qm
