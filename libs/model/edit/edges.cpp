/*
 * Puts vertices and straight edges into the container, splitting whatever they land on.
 * `add_segment` first settles both end vertices, then adds one at each crossing, and last joins
 * the vertices it finds along the line. Vertices go through `find_or_add_vertex`, which splits the
 * edges that pass through them. A split swaps an edge for its halves in the loops of its faces,
 * and only then judges those faces. Apart from `draw_edge`, nothing here opens an edit, so after a
 * failure it is the caller's edit that undoes the partial changes.
 */
#include "model/edit/edges.h"

#include <algorithm>
#include <set>
#include <span>
#include <utility>
#include <variant>

#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/edit/arguments.h"
#include "model/edit/edit_frame.h"
#include "model/topology/close_faces.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// After a split, a face with more edge uses than this has only its winding checked.
constexpr std::size_t kMaxFullyCheckedUses = 64;

/// The edge from `from` to `to`, which is made unless one joins them already.
ModelResult<EdgeUse> join(Entities& entities, VertexId from, VertexId to, const EdgeAttrs& attrs) {
  // An edge that is there already keeps its own attributes; `attrs` reaches only a new one.
  if (const std::optional<EdgeId> edge = edge_between(entities, from, to)) return use_from(entities, *edge, from);
  return EdgeUse{QM_TRY(add_edge_between(entities, from, to, attrs)), false};
}

/// Puts `path`, which leads from the start of `edge` to its end, in the place of each use of the edge.
void replace_edge_in_loop(Loop& loop, EdgeId edge, const Loop& path) {
  // Goes from the back, so that an insertion shifts only positions already visited.
  for (std::size_t i = loop.size(); i-- > 0;) {
    if (loop[i].edge != edge) continue;
    Loop steps = path;
    // A reversed use runs from the edge's end to its start: with the path h1, h2, the loop a, e, b
    // becomes a, h2, h1, b, both halves turned round.
    if (loop[i].reversed) reverse_loop(steps);
    loop.insert(loop.erase(loop.begin() + i), steps.begin(), steps.end());
  }
}

/// Cuts off each place where the loop runs out along an edge and straight back.
void trim_spikes(Loop& loop) {
  // `trimmed` works as a stack, so nested spikes unwind from the tip: a, b, b, a, c leaves just c.
  Loop trimmed;
  for (const EdgeUse use : loop) {
    if (!trimmed.empty() && trimmed.back().edge == use.edge) {
      trimmed.pop_back();
    } else {
      trimmed.push_back(use);
    }
  }
  // The loop is cyclic, so a spike may also straddle its start: a, b, c, a becomes b, c. The size
  // test keeps a lone use from matching itself.
  while (trimmed.size() > 1 && trimmed.front().edge == trimmed.back().edge) {
    trimmed.pop_back();
    trimmed.erase(trimmed.begin());
  }
  loop = std::move(trimmed);
}

/// Leads a face over the two halves of `edge` instead of over the edge itself.
void reroute_face(Entities& entities, FaceId id, EdgeId edge, const Loop& halves) {
  // Near a sharp corner one vertex splits both sides, which then share a half: the face loses that tip.
  const bool is_pinched =
      std::ranges::any_of(halves, [&](EdgeUse half) { return lists(entities.edges.at(half.edge).faces, id); });
  // Taken before the loops change, as the edges that drop out of them can't be found afterwards.
  std::vector<EdgeId> touched = face_edges(entities.faces.at(id));
  for_each_loop(entities.faces.at_mut(id), [&](Loop& loop) {
    replace_edge_in_loop(loop, edge, halves);
    if (is_pinched) trim_spikes(loop);
  });
  // A trimmed spike may take edges other than the halves out of the loops.
  for (const EdgeUse half : halves) touched.push_back(half.edge);
  // Brings the face lists of the touched edges back in line with the new loops. The split edge
  // loses the face here too, so that its later removal doesn't take the face along.
  const std::vector<EdgeId> used = face_edges(entities.faces.at(id));
  for (const EdgeId touched_edge : touched) {
    auto& faces = entities.edges.at_mut(touched_edge).faces;
    const bool uses = std::ranges::find(used, touched_edge) != used.end();
    if (uses && !lists(faces, id)) faces.push_back(id);
    if (!uses) erase(faces, id);
  }
}

// Up to and including the limit the full check decides. Above it, a face passes if it uses no edge
// twice, its outer loop winds along the normal and its holes wind against it.
bool survives_split(const Entities& entities, FaceId id) {
  const Face& face = entities.faces.at(id);
  std::size_t uses = 0;
  for_each_loop(face, [&](const Loop& loop) { uses += loop.size(); });
  if (uses <= kMaxFullyCheckedUses) return check_face(entities, id, face).has_value();
  const auto winding = [&](const Loop& loop) {
    return dot(polygon_area_vector(loop_points(entities, loop)), face.plane.normal);
  };
  return !repeated_edge(face) && winding(face.outer) > 0 &&
         std::ranges::all_of(face.inner, [&](const Loop& hole) { return winding(hole) < 0; });
}

/// Splits the edge at the vertex and leads its faces over the halves, leaving the caller to judge them. Gives the
/// faces.
ModelResult<std::vector<FaceId>> split_edge_unjudged(Entities& entities, EdgeId id, VertexId vertex) {
  // A copy, because rerouting takes faces off the stored edge while the loop below walks this
  // list, and the edge itself is gone before the list is returned.
  const Edge whole = entities.edges.at(id);
  const EdgeUse first = QM_TRY(join(entities, whole.v[0], vertex, whole.attrs));
  const EdgeUse second = QM_TRY(join(entities, vertex, whole.v[1], whole.attrs));
  const Loop halves{first, second};

  // A half that was there already takes over the curve as well; if the whole edge had none, the
  // half keeps what it has.
  for (const EdgeUse half : halves) {
    if (whole.curve) entities.edges.at_mut(half.edge).curve = whole.curve;
  }
  for (const FaceId face : whole.faces) reroute_face(entities, face, id, halves);
  remove_edge(entities, id);
  return std::vector<FaceId>(whole.faces.begin(), whole.faces.end());
}

// Passes over faces that are already gone.
void remove_unsound(Entities& entities, std::span<const FaceId> faces) {
  for (const FaceId face : faces) {
    if (entities.faces.contains(face) && !survives_split(entities, face)) remove_face(entities, face);
  }
}

ModelResult<> split_edge(Entities& entities, EdgeId id, VertexId vertex) {
  remove_unsound(entities, QM_TRY(split_edge_unjudged(entities, id, vertex)));
  return {};
}

/// Where the line from `a` to `b` crosses edges that do not end at either.
std::vector<Vec3> crossing_points(const Entities& entities, VertexId a, VertexId b, const Segment& line) {
  std::vector<Vec3> points;
  for (const EdgeId id : index_query_segment(entities, line.a, line.b)) {
    const Edge& edge = entities.edges.at(id);
    if (edge.touches(a) || edge.touches(b)) continue;
    const Segment other = edge_points(entities, id).value();
    const auto contact = intersect_segments(line.a, line.b, other.a, other.b, kTolerance);
    // Other kinds of contact add no point. For a crossing, the new vertex goes halfway between the
    // reported point and the nearest one on the other edge, so a gap between them is shared
    // evenly.
    if (const auto* crossing = contact ? std::get_if<SegmentCrossing>(&*contact) : nullptr) {
      points.push_back(midpoint(crossing->point, closest_point_on_segment(crossing->point, other.a, other.b).point));
    }
  }
  return points;
}

/// The vertices on the line after `a`, in order and ending with `b`.
std::vector<VertexId> stops_along(const Entities& entities, VertexId a, VertexId b, const Segment& line) {
  // `a` is left out as the start, and `b` is appended after sorting so that it comes last whatever
  // its projection. The direction needn't have unit length to give the order: on a line of length
  // 10, vertices at 4 and 7 get the keys 40 and 70.
  std::vector<VertexId> stops = index_query_segment_within(entities, line.a, line.b, kTolerance);
  std::erase_if(stops, [&](VertexId id) { return id == a || id == b; });
  std::ranges::stable_sort(
      stops, {}, [&](VertexId id) { return dot(entities.vertices.at(id).position - line.a, line.b - line.a); });
  stops.push_back(b);
  return stops;
}

ModelResult<SegmentEdges> connect_stops(Entities& entities, VertexId start, const std::vector<VertexId>& stops) {
  SegmentEdges chain;
  VertexId current = start;
  for (const VertexId stop : stops) {
    // `current` stays where it is, so the next distance is measured from the last stop that was
    // joined, not from the one skipped.
    if (distance(entities.vertices.at(current).position, entities.vertices.at(stop).position) <= kMinEdgeLength)
      continue;
    // New ids lie above the counter's earlier value, which tells a made edge from a reused one.
    const std::uint64_t last_old_id = entities.next_id;
    const EdgeUse use = QM_TRY(join(entities, current, stop, {}));
    chain.uses.push_back(use);
    if (use.edge.value > last_old_id) chain.created.push_back(use.edge);
    current = stop;
  }
  return chain;
}

}  // namespace

ModelResult<VertexId> find_or_add_vertex(Entities& entities, Vec3 point) {
  std::optional<VertexId> vertex = find_vertex_at(entities, point);
  if (!vertex) {
    QM_TRY(require_room(entities));
    vertex = insert_vertex(entities, point);
  }
  // A vertex that was found is handled like a new one, since an edge may pass through it unsplit.
  QM_TRY(split_edges_at_vertex(entities, *vertex));
  return *vertex;
}

ModelResult<> split_edges_at_vertex(Entities& entities, VertexId vertex) {
  const std::optional<Vec3> point = vertex_position(entities, vertex);
  // A vertex that no longer exists is no error; there is nothing to split.
  if (!point) return {};
  for (const EdgeId id : index_query_segment(entities, *point, *point)) {
    const auto [a, b] = edge_points(entities, id).value();
    // An edge with an end within the tolerance of the point is left whole, or one of its halves
    // would be no longer than the tolerance.
    const bool passes_through = point_segment_distance(*point, a, b) <= kTolerance &&
                                distance(*point, a) > kTolerance && distance(*point, b) > kTolerance;
    if (passes_through) QM_TRY(split_edge(entities, id, vertex));
  }
  return {};
}

ModelResult<> split_edges_at(Entities& entities, std::span<const EdgeSplit> splits) {
  std::set<FaceId> faces;
  for (const auto& [id, vertices] : splits) {
    // Read now, because the first split removes this edge.
    const VertexId last = entities.edges.at(id).v[1];
    EdgeId rest = id;
    for (const VertexId vertex : vertices) {
      const std::vector<FaceId> along = QM_TRY(split_edge_unjudged(entities, rest, vertex));
      faces.insert(along.begin(), along.end());
      // The piece still to be split runs from this vertex to the last, which is why the vertices
      // must come in order. For an edge from 0 to 10 with vertices at 3 and 7, `rest` is 3 to 10,
      // then 7 to 10.
      const std::optional<EdgeId> beyond = edge_between(entities, vertex, last);
      QM_CHECK(beyond.has_value());
      rest = *beyond;
    }
  }
  remove_unsound(entities, std::vector<FaceId>(faces.begin(), faces.end()));
  return {};
}

Vec3 snap_to_vertex(const Entities& entities, Vec3 point) {
  const std::optional<VertexId> vertex = find_vertex_at(entities, point);
  return vertex ? entities.vertices.at(*vertex).position : point;
}

std::optional<EdgeId> find_edge_at(const Entities& entities, Vec3 a, Vec3 b) {
  const auto from = find_vertex_at(entities, a);
  const auto to = find_vertex_at(entities, b);
  return from && to ? edge_between(entities, *from, *to) : std::nullopt;
}

ModelResult<SegmentEdges> add_segment(Entities& entities, Vec3 p, Vec3 q) {
  QM_TRY(require_point(p));
  QM_TRY(require_point(q));
  QM_TRY(require_room(entities));
  // Snapping comes before the length test, so two points that snap to the same vertex fail as a
  // zero-length edge.
  const Segment line{snap_to_vertex(entities, p), snap_to_vertex(entities, q)};
  if (distance(line.a, line.b) <= kTolerance) return fail(ModelError::zero_length_edge());

  const VertexId a = QM_TRY(find_or_add_vertex(entities, line.a));
  const VertexId b = QM_TRY(find_or_add_vertex(entities, line.b));
  // The end vertices have split their edges by now, so the pieces that end there aren't taken for
  // crossings. The new vertices must exist before `stops_along` looks for them.
  for (const Vec3& point : crossing_points(entities, a, b, line)) QM_TRY(find_or_add_vertex(entities, point));
  return connect_stops(entities, a, stops_along(entities, a, b, line));
}

ModelResult<std::vector<EdgeId>> draw_edge(Entities& entities, Vec3 p, Vec3 q) {
  return run_edit(entities, [&]() -> ModelResult<std::vector<EdgeId>> {
    const SegmentEdges chain = QM_TRY(add_segment(entities, p, q));
    // Only new edges are passed on to close faces, while the result lists the reused ones too.
    close_faces(entities, chain.created);
    std::vector<EdgeId> edges;
    for (const EdgeUse use : chain.uses) edges.push_back(use.edge);
    return edges;
  });
}

}  // namespace qm
