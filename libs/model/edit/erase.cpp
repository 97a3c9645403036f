/*
 * Erases edges, faces, instances and vertices, each call as one edit. `erase_geometry` takes out
 * faces and instances at once, then hands the edges to `erase_edges`, which joins the open edit,
 * and leaves vertices for last.
 */
#include "model/edit/erase.h"

#include <set>

#include "base/overloaded.h"
#include "model/edit/edit_frame.h"
#include "model/edit/merge.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

// Neither merges faces across the lost edges nor heals their far ends, unlike `erase_edges`.
bool erase_vertex(Entities& entities, VertexId id) {
  const Vertex* vertex = entities.vertices.get(id);
  if (!vertex) return false;
  // Walks a copy, as removing an edge changes the vertex's own list.
  for (const EdgeId edge : std::vector(vertex->edges.begin(), vertex->edges.end())) remove_edge(entities, edge);
  remove_vertex(entities, id);
  return true;
}

// Collects first, so that nothing is removed from the container while it is being walked.
void remove_bare_vertices(Entities& entities) {
  std::vector<VertexId> bare;
  for (const auto& [id, vertex] : entities.vertices) {
    if (vertex.edges.empty()) bare.push_back(id);
  }
  for (const VertexId id : bare) remove_vertex(entities, id);
}

}  // namespace

ModelResult<std::size_t> erase_edges(Entities& entities, std::span<const EdgeId> edges) {
  return run_edit(entities, [&]() -> ModelResult<std::size_t> {
    std::set<VertexId> ends;
    std::size_t count = 0;
    for (const EdgeId id : edges) {
      const Edge* edge = entities.edges.get(id);
      // A repeated id counts once, as the edge is gone by its second turn.
      if (!edge) continue;
      ends.insert(edge->v.begin(), edge->v.end());
      if (!merge_faces_across_edge(entities, id)) remove_edge(entities, id);
      ++count;
    }
    // Healing waits until the last edge is gone, since joining straight pieces earlier could
    // replace an edge still to be erased.
    for (const VertexId end : ends) heal_vertex(entities, end);
    return count;
  });
}

ModelResult<std::size_t> erase_geometry(Entities& entities, std::span<const EntityId> ids) {
  return run_edit(entities, [&]() -> ModelResult<std::size_t> {
    std::vector<VertexId> vertices;
    std::vector<EdgeId> edges;
    std::size_t count = 0;
    for (const EntityId id : ids) {
      match(
          id, [&](VertexId vertex) { vertices.push_back(vertex); }, [&](EdgeId edge) { edges.push_back(edge); },
          [&](FaceId face) { count += remove_face(entities, face).has_value(); },
          [&](InstanceId instance) { count += entities.instances.remove(instance).has_value(); });
    }
    count += QM_TRY(erase_edges(entities, edges));
    // A vertex that healing has already removed isn't counted, nor are the bare ones swept up
    // below.
    for (const VertexId vertex : vertices) count += erase_vertex(entities, vertex);
    remove_bare_vertices(entities);
    return count;
  });
}

}  // namespace qm
