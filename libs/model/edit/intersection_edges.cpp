/*
 * Draws all segments first and closes faces once afterwards, over whatever new edges the container
 * then holds.
 */
#include "model/edit/intersection_edges.h"

#include "model/core/tolerances.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/topology/close_faces.h"

namespace qm {

ModelResult<std::vector<EdgeId>> add_intersection_edges(Entities& entities, std::span<const Segment> segments) {
  return run_edit(entities, [&]() -> ModelResult<std::vector<EdgeId>> {
    // Ids only grow, and `next_id` is the last one handed out: if it is 40, every edge from 41 on
    // came from this call, split pieces included.
    const EdgeId first_new{entities.next_id + 1};
    for (const Segment& segment : segments) {
      if (distance(segment.a, segment.b) <= kTolerance) continue;
      const auto added = add_segment(entities, segment.a, segment.b);
      if (!added && added.error().kind != ModelError::Kind::ZeroLengthEdge) return fail(added.error());
    }
    std::vector<EdgeId> edges;
    for (const auto& [id, edge] : entities.edges.from(first_new)) edges.push_back(id);
    close_faces(entities, edges);
    // Closing faces may remove edges, so ids that no longer exist are dropped.
    std::erase_if(edges, [&](EdgeId id) { return !entities.edges.contains(id); });
    return edges;
  });
}

}  // namespace qm
