/*
 * Carries changes upward, from vertices to their edges and from edges to their faces, so the steps
 * must keep this order. A moved vertex marks edges whose own records are unchanged, and these in
 * turn mark their faces.
 */
#include "model/topology/geometry_changes.h"

#include "model/core/id_lists.h"

namespace qm {

GeometryChanges geometry_changes(const Entities& now, const Entities& earlier) {
  GeometryChanges changes;

  now.vertices.for_each_change(earlier.vertices, [&](VertexId id, const Vertex* before, const Vertex* after) {
    if (before && after && before->position == after->position) return;
    changes.vertices.push_back(id);
    // Both copies of the list count, since an edge may have left the vertex or joined it.
    if (before) append_ids(changes.edges, before->edges);
    if (after) append_ids(changes.edges, after->edges);
  });

  now.edges.for_each_change(earlier.edges, [&](EdgeId id, const Edge* before, const Edge* after) {
    if (!before || !after || before->v != after->v) changes.edges.push_back(id);
  });
  // Without repeats, an edge marked by both of its ends is looked up once below.
  changes.edges = sorted_unique(std::move(changes.edges));

  for (const EdgeId id : changes.edges) {
    if (const Edge* before = earlier.edges.get(id)) append_ids(changes.faces, before->faces);
    if (const Edge* after = now.edges.get(id)) append_ids(changes.faces, after->faces);
  }
  now.faces.for_each_change(earlier.faces, [&](FaceId id, const Face* before, const Face* after) {
    const bool same_shape = before && after && before->plane == after->plane && before->outer == after->outer &&
                            before->inner == after->inner;
    if (!same_shape) changes.faces.push_back(id);
  });
  changes.faces = sorted_unique(std::move(changes.faces));
  return changes;
}

}  // namespace qm
