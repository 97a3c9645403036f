/*
 * Vertices list their edges and edges list their faces, while an edge names its two ends and a
 * face the edges it uses. These edits change both directions of a link together, so that either
 * can be followed afterwards. Creation checks or unlinks first and links afterwards; removal works
 * from the faces down to edges and then vertices, since what is higher up refers to what is below.
 */
#include "model/topology/primitives.h"

#include <algorithm>
#include <utility>

#include "model/core/id_lists.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

void unlink_edge(Entities& entities, VertexId vertex, EdgeId edge) {
  if (Vertex* record = entities.vertices.get_mut(vertex)) erase(record->edges, edge);
}

}  // namespace

VertexId insert_vertex(Entities& entities, Vec3 position) {
  const auto id = entities.take_id<VertexId>();
  entities.vertices.insert(id, {position, {}});
  return id;
}

ModelResult<EdgeId> add_edge_between(Entities& entities, VertexId a, VertexId b, EdgeAttrs attrs) {
  // Checked before an id is taken, so a refused call uses up no id and leaves no half-linked edge;
  // the `at_mut` calls below also rely on both vertices existing.
  if (a == b || !entities.vertices.contains(a) || !entities.vertices.contains(b)) {
    return fail(ModelError::degenerate("edge endpoints"));
  }
  const auto id = entities.take_id<EdgeId>();
  entities.edges.insert(id, {.v = {a, b}, .attrs = attrs});
  entities.vertices.at_mut(a).edges.push_back(id);
  entities.vertices.at_mut(b).edges.push_back(id);
  return id;
}

FaceId insert_face(Entities& entities, Loop outer, std::vector<Loop> inner, Plane plane, FaceAttrs attrs) {
  const auto id = entities.take_id<FaceId>();
  restore_face(entities, id, {std::move(outer), std::move(inner), plane, std::move(attrs)});
  return id;
}

void restore_face(Entities& entities, FaceId id, Face face) {
  // A face already stored under `id` may use other edges, which would go on listing it if it were
  // not unlinked first.
  remove_face(entities, id);
  for_each_use(face, [&](EdgeUse use) {
    Edge* edge = entities.edges.get_mut(use.edge);
    // A face can use an edge more than once, but the edge lists it once; edges that no longer
    // exist are passed over.
    if (edge && !lists(edge->faces, id)) edge->faces.push_back(id);
  });
  entities.faces.insert(id, std::move(face));
}

void move_vertex(Entities& entities, VertexId vertex, Vec3 position) {
  const Vertex* record = entities.vertices.get(vertex);
  // Compared first so that a move to the same place does not write to the store.
  if (record && record->position != position) entities.vertices.at_mut(vertex).position = position;
}

void reattach_edge(Entities& entities, EdgeId edge, VertexId from, VertexId to) {
  const Edge* record = entities.edges.get(edge);
  if (!record || !record->touches(from) || from == to) return;
  std::ranges::replace(entities.edges.at_mut(edge).v, from, to);
  unlink_edge(entities, from, edge);
  auto& links = entities.vertices.at_mut(to).edges;
  if (!lists(links, edge)) links.push_back(edge);
}

std::optional<Face> remove_face(Entities& entities, FaceId face) {
  std::optional<Face> removed = entities.faces.remove(face);
  if (!removed) return std::nullopt;
  for_each_use(*removed, [&](EdgeUse use) {
    if (Edge* edge = entities.edges.get_mut(use.edge)) erase(edge->faces, face);
  });
  return removed;
}

std::optional<Edge> remove_edge(Entities& entities, EdgeId edge) {
  // The faces go while the edge still exists to tell which they are.
  for (const FaceId face : edge_faces(entities, edge)) remove_face(entities, face);
  std::optional<Edge> removed = entities.edges.remove(edge);
  if (!removed) return std::nullopt;
  for (const VertexId end : removed->v) unlink_edge(entities, end, edge);
  return removed;
}

std::optional<Vertex> remove_vertex(Entities& entities, VertexId vertex) { return entities.vertices.remove(vertex); }

bool remove_vertex_if_unused(Entities& entities, VertexId vertex) {
  const Vertex* record = entities.vertices.get(vertex);
  return record && record->edges.empty() && remove_vertex(entities, vertex);
}

void remove_edge_if_unused(Entities& entities, EdgeId edge) {
  const Edge* record = entities.edges.get(edge);
  if (!record || !record->faces.empty()) return;
  // Copied because `record` does not outlive the edge. The ends are tested after the removal,
  // which has by then taken the edge off their lists.
  const auto ends = record->v;
  remove_edge(entities, edge);
  for (const VertexId end : ends) remove_vertex_if_unused(entities, end);
}

void reverse_loop(Loop& loop) {
  std::ranges::reverse(loop);
  // Order and direction must both turn: a, b, c run forwards becomes c, b, a run backwards, which
  // is still a connected path.
  for (EdgeUse& use : loop) use.reversed = !use.reversed;
}

}  // namespace qm
