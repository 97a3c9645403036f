/*
 * Answers questions about the model by following ids from record to record: down from faces
 * through edges to vertices for points, boxes and areas, and up from vertices through edges to
 * faces for what lies around a place. The larger answers are put together from the smaller ones.
 * Functions that collect ids gather them with repeats and leave it to sorted_unique to make the
 * ascending list. Nothing here alters the container, and callers get values, which later edits to
 * the model leave as they were.
 */
#include "model/topology/lookups.h"

#include <algorithm>

#include "geom/polygon.h"
#include "model/core/id_lists.h"

namespace qm {
namespace {

// The vertex from which the use sets out, which depends on its direction; null when the edge or
// that vertex is missing.
const Vertex* start_vertex(const Entities& entities, EdgeUse use) {
  const Edge* edge = entities.edges.get(use.edge);
  return edge ? entities.vertices.get(use.start(*edge)) : nullptr;
}

}  // namespace

std::optional<Vec3> vertex_position(const Entities& entities, VertexId vertex) {
  const Vertex* record = entities.vertices.get(vertex);
  return record ? std::optional(record->position) : std::nullopt;
}

std::vector<Vec3> vertex_positions(const Entities& entities, std::span<const VertexId> vertices) {
  std::vector<Vec3> positions;
  positions.reserve(vertices.size());
  // Nothing is skipped, so position i belongs to vertex i. The ids must therefore all exist.
  for (const VertexId vertex : vertices) positions.push_back(entities.vertices.at(vertex).position);
  return positions;
}

std::optional<Segment> edge_points(const Entities& entities, EdgeId edge) {
  const Edge* record = entities.edges.get(edge);
  if (!record) return std::nullopt;
  const Vertex* start = entities.vertices.get(record->v[0]);
  const Vertex* end = entities.vertices.get(record->v[1]);
  if (!start || !end) return std::nullopt;
  return Segment{start->position, end->position};
}

std::optional<double> edge_length(const Entities& entities, EdgeId edge) {
  const std::optional<Segment> ends = edge_points(entities, edge);
  return ends ? std::optional(distance(ends->a, ends->b)) : std::nullopt;
}

std::vector<FaceId> edge_faces(const Entities& entities, EdgeId edge) {
  const Edge* record = entities.edges.get(edge);
  return record ? std::vector<FaceId>(record->faces.begin(), record->faces.end()) : std::vector<FaceId>{};
}

std::vector<FaceId> vertex_faces(const Entities& entities, VertexId vertex) {
  const Vertex* record = entities.vertices.get(vertex);
  if (!record) return {};
  std::vector<FaceId> faces;
  for (const EdgeId id : record->edges) {
    if (const Edge* edge = entities.edges.get(id)) append_ids(faces, edge->faces);
  }
  // A loop that passes through the vertex has two edges there, so its face has been gathered more
  // than once.
  return sorted_unique(std::move(faces));
}

std::vector<FaceId> faces_around(const Entities& entities, std::span<const VertexId> vertices) {
  std::vector<FaceId> faces;
  for (const VertexId vertex : vertices) append_ids(faces, vertex_faces(entities, vertex));
  return sorted_unique(std::move(faces));
}

std::optional<EdgeId> edge_between(const Entities& entities, VertexId a, VertexId b) {
  const Vertex* first = entities.vertices.get(a);
  const Vertex* second = entities.vertices.get(b);
  if (!first || !second) return std::nullopt;
  // Both ends list the edge, and one of them may be the hub of a large fan.
  for (const EdgeId id : (second->edges.size() < first->edges.size() ? second : first)->edges) {
    const Edge* edge = entities.edges.get(id);
    // Takes either direction. Where several edges join the same two vertices, the order of the
    // list decides.
    if (edge && edge->joins(a, b)) return id;
  }
  return std::nullopt;
}

EdgeUse use_from(const Entities& entities, EdgeId edge, VertexId from) {
  // The flag marks a walk against the edge's own direction: for an edge from 4 to 9 it is false
  // from 4 and true from 9. Any other vertex would also give true, so `from` must be an end of the
  // edge.
  return {edge, entities.edges.at(edge).v[0] != from};
}

std::vector<VertexId> loop_vertices(const Entities& entities, const Loop& loop) {
  std::vector<VertexId> vertices;
  vertices.reserve(loop.size());
  for (const EdgeUse use : loop) {
    // A use of a missing edge is left out, which makes the result shorter than the loop.
    if (const Edge* edge = entities.edges.get(use.edge)) vertices.push_back(use.start(*edge));
  }
  return vertices;
}

std::vector<Vec3> loop_points(const Entities& entities, const Loop& loop) {
  std::vector<Vec3> points;
  points.reserve(loop.size());
  for (const EdgeUse use : loop) {
    // Skips a use when its edge or its start vertex is missing, so this list can be shorter than
    // that of loop_vertices.
    if (const Vertex* vertex = start_vertex(entities, use)) points.push_back(vertex->position);
  }
  return points;
}

std::optional<Loop> loop_from_vertices(const Entities& entities, std::span<const VertexId> ring) {
  if (ring.size() < 3) return std::nullopt;
  Loop loop;
  loop.reserve(ring.size());
  for (std::size_t i = 0; i < ring.size(); ++i) {
    // The last vertex is joined to the first: in a ring of four, step 3 looks for the edge from
    // ring[3] to ring[0].
    const std::optional<EdgeId> edge = edge_between(entities, ring[i], ring[(i + 1) % ring.size()]);
    if (!edge) return std::nullopt;
    // Directed so that use i starts at ring[i], which makes each use begin where the one before it
    // ends.
    loop.push_back(use_from(entities, *edge, ring[i]));
  }
  return loop;
}

std::optional<FacePoints> face_points(const Entities& entities, FaceId face) {
  const Face* record = entities.faces.get(face);
  return record ? std::optional(face_points(entities, *record)) : std::nullopt;
}

FacePoints face_points(const Entities& entities, const Face& face) {
  FacePoints points{loop_points(entities, face.outer), {}};
  // Holes keep their places, so holes[i] belongs to face.inner[i].
  for (const Loop& hole : face.inner) points.holes.push_back(loop_points(entities, hole));
  return points;
}

std::vector<VertexId> face_vertices(const Entities& entities, FaceId face) {
  const Face* record = entities.faces.get(face);
  if (!record) return {};
  std::vector<VertexId> vertices = loop_vertices(entities, record->outer);
  for (const Loop& hole : record->inner) append_ids(vertices, loop_vertices(entities, hole));
  return sorted_unique(std::move(vertices));
}

std::vector<EdgeId> face_edges(const Face& face) {
  std::vector<EdgeId> edges;
  edges.reserve(face.outer.size());
  for_each_use(face, [&](EdgeUse use) { edges.push_back(use.edge); });
  return sorted_unique(std::move(edges));
}

Aabb face_bounds(const Entities& entities, FaceId face) {
  Aabb bounds;
  const Face* record = entities.faces.get(face);
  if (!record) return bounds;
  for_each_use(*record, [&](EdgeUse use) {
    const Vertex* vertex = start_vertex(entities, use);
    // A single infinite or NaN coordinate would spoil the whole box.
    if (vertex && is_finite(vertex->position)) bounds.add(vertex->position);
  });
  return bounds;
}

std::optional<Vec3> face_interior_point(const Entities& entities, FaceId face) {
  const Face* record = entities.faces.get(face);
  if (!record) return std::nullopt;
  const FacePoints points = face_points(entities, *record);
  return interior_point(points.outer, points.holes, record->plane.normal);
}

std::optional<double> face_area(const Entities& entities, FaceId face) {
  const std::optional<FacePoints> points = face_points(entities, face);
  return points ? std::optional(polygon_area(points->outer, points->holes)) : std::nullopt;
}

std::optional<FaceId> find_face_with_outer_edges(const Entities& entities, const Loop& loop) {
  // A face with all these edges is listed by each of them, so the faces of the first are
  // candidates enough.
  const Edge* first = loop.empty() ? nullptr : entities.edges.get(loop.front().edge);
  if (!first || first->faces.empty()) return std::nullopt;
  std::vector<EdgeId> edges(loop.size());
  std::ranges::transform(loop, edges.begin(), &EdgeUse::edge);
  edges = sorted_unique(std::move(edges));
  const auto is_in_loop = [&](EdgeUse use) { return std::ranges::binary_search(edges, use.edge); };
  for (const FaceId id : first->faces) {
    const Face* face = entities.faces.get(id);
    // Equal counts and no foreign edge mean the same set, as long as the outer loop repeats no
    // edge. Start and direction do not matter: edges 3, 5, 7 match an outer loop 7, 5, 3, but not
    // 3, 5, 7, 8.
    if (face && face->outer.size() == edges.size() && std::ranges::all_of(face->outer, is_in_loop)) return id;
  }
  return std::nullopt;
}

}  // namespace qm
