#include "engine/editing/curve_picks.h"

#include "engine/edit_context.h"
#include "model/edit/curves.h"

namespace qm {

std::vector<EntityId> curve_edges_of(const Session& session, EntityId picked) {
  const EdgeId* edge = std::get_if<EdgeId>(&picked);
  if (!edge) return {picked};
  const std::vector<EdgeId> edges = curve_edges_of_edge(open_entities(session), *edge);
  // A pick of an edge that is gone stands for itself, as any other pick does.
  return edges.empty() ? std::vector{picked} : std::vector<EntityId>(edges.begin(), edges.end());
}

std::vector<EdgeId> face_outer_loop_edges(const Session& session, FaceId face) {
  std::vector<EdgeId> edges;
  if (const Face* record = open_entities(session).faces.get(face)) {
    for (const EdgeUse use : record->outer) edges.push_back(use.edge);
  }
  return edges;
}

}  // namespace qm
