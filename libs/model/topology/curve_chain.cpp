/*
 * Edges are linked here through the vertices they share. One routine puts a given set in walking
 * order and refuses whatever is not a single path or ring. The others collect the edges that name
 * a curve, by spreading from seeds or by scanning the store.
 */
#include "model/topology/curve_chain.h"

#include <algorithm>
#include <map>
#include <unordered_set>

#include "model/core/id_lists.h"

namespace qm {

std::optional<EdgeChain> order_curve_chain(const Entities& entities, std::span<const EdgeId> edges) {
  std::map<VertexId, std::vector<EdgeId>> edges_at;
  for (const EdgeId id : edges) {
    const Edge* edge = entities.edges.get(id);
    if (!edge) return std::nullopt;
    for (const VertexId end : edge->v) edges_at[end].push_back(id);
  }
  std::vector<VertexId> ends;
  for (const auto& [vertex, links] : edges_at) {
    // With at most two edges at a vertex, the walk below never has to choose and can only circle
    // back to its start.
    if (links.size() > 2) return std::nullopt;
    if (links.size() == 1) ends.push_back(vertex);
  }
  if (edges.empty() || (!ends.empty() && ends.size() != 2)) return std::nullopt;

  const VertexId start = ends.empty() ? edges_at.begin()->first : ends.front();
  EdgeChain chain{.vertices = {start}, .closed = ends.empty()};
  for (EdgeId edge = std::ranges::min(edges_at[start]);;) {
    chain.edges.push_back(edge);
    const VertexId reached = entities.edges.at(edge).other_end(chain.vertices.back());
    // Edges 5 (1-2), 7 (2-3) and 9 (3-1) give the vertices 1, 2, 3; edge 9 stops here before
    // vertex 1 is listed again.
    if (reached == start) break;
    chain.vertices.push_back(reached);
    const std::vector<EdgeId>& links = edges_at[reached];
    if (links.size() == 1) break;
    edge = links[0] == edge ? links[1] : links[0];
  }
  // A path beside a separate ring also has just two ends, so only the count shows that edges were
  // left out.
  if (chain.edges.size() != edges.size()) return std::nullopt;
  return chain;
}

std::vector<EdgeId> connected_curve_edges(const Entities& entities, CurveId curve, std::span<const EdgeId> seeds) {
  std::unordered_set<EdgeId> seen;
  std::vector<EdgeId> reached;
  for (const EdgeId seed : seeds) {
    if (entities.edges.contains(seed) && seen.insert(seed).second) reached.push_back(seed);
  }
  // The list is its own queue, indexed because appending may move its storage.
  for (std::size_t next = 0; next < reached.size(); ++next) {
    for (const VertexId end : entities.edges.at(reached[next]).v) {
      const Vertex* vertex = entities.vertices.get(end);
      if (!vertex) continue;
      for (const EdgeId id : vertex->edges) {
        const Edge* edge = entities.edges.get(id);
        if (edge && edge->curve == curve && seen.insert(id).second) reached.push_back(id);
      }
    }
  }
  return sorted_unique(std::move(reached));
}

std::vector<EdgeId> edges_of_curve(const Entities& entities, CurveId curve) {
  std::vector<EdgeId> edges;
  for (const auto& [id, edge] : entities.edges) {
    if (edge.curve == curve) edges.push_back(id);
  }
  return edges;
}

}  // namespace qm
