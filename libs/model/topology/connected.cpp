/*
 * Walks outward from a start with a stack of ids still to visit, and goes on from an edge or face
 * only when it first enters the result, so cycles come to an end. One walk steps between vertices
 * and the other between faces, while the last function only gathers edges.
 */
#include "model/topology/connected.h"

#include <vector>

#include "base/overloaded.h"
#include "model/topology/lookups.h"

namespace qm {

EntitySet connected_selection(const Entities& entities, EntityId seed) {
  EntitySet reached;
  std::vector<VertexId> pending;
  match(
      seed, [&](VertexId vertex) { pending = {vertex}; },
      [&](EdgeId id) {
        // One end is enough: the walk finds the edge in that vertex's list and goes on to the
        // other end.
        if (const Edge* edge = entities.edges.get(id)) pending = {edge->v[0]};
      },
      [&](FaceId face) { pending = face_vertices(entities, face); },
      [&](InstanceId instance) { reached.instances = {instance}; });

  while (!pending.empty()) {
    const VertexId id = pending.back();
    pending.pop_back();
    const Vertex* vertex = entities.vertices.get(id);
    if (!vertex) continue;
    for (const EdgeId edge_id : vertex->edges) {
      // A vertex may be pending several times, but each of its edges is followed only once.
      if (!reached.edges.insert(edge_id).second) continue;
      const Edge& edge = entities.edges.at(edge_id);
      pending.push_back(edge.other_end(id));
      // A face holds its loops together: the rim of a hole shares no vertex with the face's outer loop.
      for (const FaceId face : edge.faces) {
        if (!reached.faces.insert(face).second) continue;
        const std::vector<VertexId> corners = face_vertices(entities, face);
        pending.insert(pending.end(), corners.begin(), corners.end());
      }
    }
  }
  return reached;
}

std::set<FaceId> connected_faces(const Entities& entities, FaceId start, FunctionRef<bool(const Face&)> wanted) {
  // `start` belongs to the result without being put to `wanted`.
  std::set<FaceId> reached{start};
  for (std::vector<FaceId> waiting{start}; !waiting.empty();) {
    const Face* face = entities.faces.get(waiting.back());
    waiting.pop_back();
    if (!face) continue;
    for_each_use(*face, [&](const EdgeUse& use) {
      for (const FaceId next : entities.edges.at(use.edge).faces) {
        // `wanted` is asked first, so a refused face is neither entered nor crossed.
        if (wanted(entities.faces.at(next)) && reached.insert(next).second) waiting.push_back(next);
      }
    });
  }
  return reached;
}

std::set<EdgeId> selection_edges(const EntitySet& set, const Entities& entities) {
  std::set<EdgeId> edges = set.edges;
  for (const FaceId id : set.faces) {
    // Faces that `entities` lacks add nothing, while the set's own edges are taken over unchecked.
    if (const Face* face = entities.faces.get(id)) for_each_use(*face, [&](EdgeUse use) { edges.insert(use.edge); });
  }
  return edges;
}

}  // namespace qm
