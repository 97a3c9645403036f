/*
 * Computes the lines at a distance from a face's loops or a chain of edges, and draws them in the
 * open context. Drawing takes its lines from `offset_polylines`, so both functions give the same
 * result for the same input. The distance is kept in the session only after every line has been
 * drawn or passed over.
 */
#include "engine/editing/offset.h"

#include "engine/edit_context.h"
#include "engine/session.h"
#include "model/topology/lookups.h"

namespace qm {

EngineResult<std::vector<OffsetPolyline>> offset_polylines(const Session& session, const OffsetTarget& target,
                                                           double distance, OffsetOverlap overlap) {
  if (const auto* chain = std::get_if<PlanarChain>(&target)) {
    const std::optional<OffsetPolyline> line = offset_chain(*chain, distance);
    if (!line) return failed("the offset is too large for these edges");
    return std::vector{*line};
  }
  // Past the chain, the target can only be a face. It must be checked before `at` looks it up.
  const Entities& entities = open_entities(session);
  QM_TRY(require_entity(entities, std::get<FaceId>(target)));
  const Face& face = entities.faces.at(std::get<FaceId>(target));
  return map_error(offset_face_loops(face_points(entities, face), face.plane.normal, distance, overlap), failed_error);
}

EngineResult<Drawn> offset_target(Session& session, const OffsetTarget& target, double distance,
                                  OffsetOverlap overlap) {
  std::vector<Drawn> parts;
  for (const auto& [points, closed] : QM_TRY(offset_polylines(session, target, distance, overlap))) {
    // Only this one error is passed over; with any other, the `QM_TRY` below ends the drawing.
    const EngineResult<Drawn> part = add_line(session, points, closed);
    // With overlap allowed, a loop may have shrunk to a point.
    if (!part && part.error() == ModelError::zero_length_edge()) continue;
    parts.push_back(QM_TRY(part));
  }
  session.last_offset = distance;
  return joined_drawings(session, parts);
}

}  // namespace qm
