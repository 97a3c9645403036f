#include "engine/editing/curve_picks.h"

#include "engine/edit_context.h"
#include "model/edit/curves.h"

namespace qm {

std::vector<EntityId> curve_edges_of(const Session& session, EntityId picked) {
  const EdgeId* edge = std::get_if<EdgeId>(&picked);
  const std::optional<CurveChain> chain = edge ? curve_of_edge(open_entities(session), *edge) : std::nullopt;
  return chain ? std::vector<EntityId>(chain->edges.begin(), chain->edges.end()) : std::vector{picked};
}

std::vector<EdgeId> face_outer_loop_edges(const Session& session, FaceId face) {
  std::vector<EdgeId> edges;
  if (const Face* record = open_entities(session).faces.get(face)) {
    for (const EdgeUse use : record->outer) edges.push_back(use.edge);
  }
  return edges;
}

}  // namespace qm
