/*
 * Moves a face along its normal in one of three ways and keeps the distance in the session. The
 * entry point picks a helper by mode; two of them share the same plain push, while the stretching
 * one moves the face as a transformed set instead.
 */
#include "engine/editing/push_pull.h"

#include <cmath>

#include "engine/edit_context.h"
#include "engine/editing/drawing.h"
#include "engine/editing/transforms.h"
#include "engine/session.h"
#include "model/core/tolerances.h"
#include "model/edit/draw.h"
#include "model/edit/push_pull.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

EngineResult<PushedFace> push_plainly(Session& session, FaceId face, double distance) {
  return PushedFace{QM_TRY(push_pull_face(open_entities_mut(session), face, distance))};
}

// The outline and holes are read before the push, while the face is still at its start; afterwards
// those loops are drawn again there and a second face is made over them.
EngineResult<PushedFace> push_leaving_a_face(Session& session, FaceId face, double distance) {
  const FacePoints start = QM_TRY(ok_or(face_points(open_entities(session), face), ModelError::missing_entity(face)));
  PushedFace pushed = QM_TRY(push_plainly(session, face, distance));
  QM_TRY(add_line(session, start.outer, true));
  for (const std::vector<Vec3>& hole : start.holes) QM_TRY(add_line(session, hole, true));
  pushed.start_face = QM_TRY(add_face_outline(open_entities_mut(session), start.outer, start.holes));
  return pushed;
}

EngineResult<PushedFace> push_stretching(Session& session, FaceId face, double distance) {
  // This path doesn't go through `push_pull_face`, so it checks the distance itself; the sign is
  // free, and -3 on a face with normal (0, 0, 1) gives the step (0, 0, -3).
  if (!std::isfinite(distance) || std::abs(distance) <= kTolerance) return failed("push/pull distance is zero");
  QM_TRY(require_entity(open_entities(session), face));
  const Vec3 step = open_entities(session).faces.at(face).plane.normal * distance;
  QM_TRY(move_set_transformed(session, {.faces = {face}}, mat4_translation(step), Folding::On));
  // Folding can change the topology, so the id is looked up again rather than assumed to have
  // survived.
  return PushedFace{open_entities(session).faces.contains(face) ? std::optional(face) : std::nullopt};
}

}  // namespace

EngineResult<PushedFace> push_pull_op(Session& session, FaceId face, double distance, PushPullMode mode) {
  const auto push = mode == PushPullMode::Plain     ? push_plainly
                    : mode == PushPullMode::NewFace ? push_leaving_a_face
                                                    : push_stretching;
  const PushedFace pushed = QM_TRY(push(session, face, distance));
  // Reached only after a successful push, so a failed one leaves the earlier distance in place.
  session.last_pushpull = distance;
  return pushed;
}

}  // namespace qm
