/*
 * Reads, makes, dissolves and copies curves through the curve id that each edge carries. Reading
 * gathers the connected edges of that id, orders them and turns them to the arc's direction.
 * Making sets the record and the ids first, then lets `curve_upkeep` split, refit or drop the
 * result. The functions that take a transform change only curve records and ids, so the vertices
 * must be moved or copied by the caller.
 */
#include "model/edit/curves.h"

#include <algorithm>
#include <map>
#include <tuple>

#include "geom/arc.h"
#include "model/edit/curve_upkeep.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/topology/lookups.h"

namespace qm {
namespace {

// A missing edge gives the same answer as a plain one, so callers may pass ids that no longer
// exist.
std::optional<CurveId> curve_id_of(const Entities& entities, EdgeId edge) {
  const Edge* record = entities.edges.get(edge);
  return record ? record->curve : std::nullopt;
}

bool runs_against(const Entities& entities, const EdgeChain& chain, const ArcData& arc) {
  const Vec3 first = entities.vertices.at(chain.vertices[0]).position;
  const Vec3 second = entities.vertices.at(chain.vertices[1]).position;
  // An arc runs in the positive sense about its normal, so a negative first step means that the
  // chain goes from end to start.
  if (chain.edges.size() > 1) return signed_angle_about_axis(first - arc.center, second - arc.center, arc.normal) < 0;
  // A single edge may span more than half a turn.
  const Vec3 start = arc.point_at(arc.start_angle);
  return distance(second, start) < distance(first, start);
}

/// The edge of `target` that lies where `transform` carries `line`.
std::optional<EdgeId> find_copy(const Entities& target, const Segment& line, const Mat4& transform) {
  return find_edge_at(target, mat4_transform_point(transform, line.a), mat4_transform_point(transform, line.b));
}

}  // namespace

std::optional<CurveChain> curve_of_edge(const Entities& entities, EdgeId edge) {
  const std::optional<CurveId> id = curve_id_of(entities, edge);
  if (!id) return std::nullopt;
  std::optional<EdgeChain> chain = order_curve_chain(entities, connected_curve_edges(entities, *id, {&edge, 1}));
  if (!chain) return std::nullopt;

  const Curve* curve = entities.curves.get(*id);
  if (curve && curve->arc() && runs_against(entities, *chain, *curve->arc())) {
    // Closed chains keep their first vertex so that edge i still starts at vertex i: vertices A B
    // C with edges AB BC CA become A C B with CA BC AB. An open chain is reversed whole.
    std::ranges::reverse(chain->edges);
    std::reverse(chain->vertices.begin() + (chain->closed ? 1 : 0), chain->vertices.end());
  }
  return CurveChain{*std::move(chain), *id};
}

std::vector<EdgeId> curve_edges_of_edge(const Entities& entities, EdgeId edge) {
  if (std::optional<CurveChain> chain = curve_of_edge(entities, edge)) return std::move(chain->edges);
  // Also the answer for an edge whose curve cannot be ordered into a chain.
  return entities.edges.contains(edge) ? std::vector{edge} : std::vector<EdgeId>{};
}

ModelResult<std::optional<CurveId>> add_curve(Entities& entities, std::span<const EdgeId> edges, const CurveKind& kind,
                                              std::uint32_t segments) {
  // The arc is only checked, before anything changes; the record takes `kind` as it was given.
  if (const ArcData* arc = std::get_if<ArcData>(&kind)) QM_TRY(normalized_arc(*arc));
  std::vector<EdgeId> plain;
  for (const EdgeId edge : edges) {
    if (entities.edges.contains(edge) && !curve_id_of(entities, edge)) plain.push_back(edge);
  }
  // Having nothing to do is no error, and no id is used up.
  if (plain.empty()) return std::nullopt;

  const CurveId id = entities.take_id<CurveId>();
  entities.curves.insert(id, {kind, std::max(segments, 1u)});
  set_edges_curve(entities, plain, id);
  // Needs the record and the edge ids in place, as edges whose curve has no record are made plain.
  // All the edges are seeds, so that each separate chain is found.
  curve_upkeep(entities, {id}, {plain.begin(), plain.end()});
  // The upkeep removes the record when no chain could be kept, for example when all the edges
  // branch from one vertex.
  return entities.curves.contains(id) ? std::optional(id) : std::nullopt;
}

ModelResult<std::optional<CurveId>> weld_curve(Entities& entities, std::span<const EdgeId> edges, const CurveKind& kind,
                                               std::uint32_t segments) {
  return run_edit(entities, [&] { return add_curve(entities, edges, kind, segments); });
}

ModelResult<std::vector<EdgeId>> unweld_curve(Entities& entities, EdgeId edge) {
  const std::optional<CurveId> curve = curve_id_of(entities, edge);
  // Refused before the edit is opened.
  if (!curve) return fail(not_on_a_curve());
  return run_edit(entities, [&]() -> ModelResult<std::vector<EdgeId>> {
    std::vector<EdgeId> edges = connected_curve_edges(entities, *curve, {&edge, 1});
    set_edges_curve(entities, edges, std::nullopt);
    // Removing the whole record relies on the upkeep's rule that a curve is one connected chain;
    // edges elsewhere with this id would lose their record.
    entities.curves.remove(*curve);
    return edges;
  });
}

ModelResult<ArcData> normalized_arc(const ArcData& arc) {
  auto checked = arc_data_new(arc.center, arc.normal, arc.xaxis, arc.radius, arc.start_angle, arc.end_angle);
  if (!checked) return fail(ModelError::degenerate("arc parameters"));
  // `arc_data_new` is not given this flag, so it must be carried over by hand.
  checked->polygon = arc.polygon;
  return *checked;
}

ModelError not_on_a_curve() { return ModelError::not_allowed("the edge is not part of a curve"); }

CurveKind transform_curve_kind(const CurveKind& kind, const Mat4& transform) {
  const ArcData* arc = std::get_if<ArcData>(&kind);
  const std::optional<ArcData> carried = arc ? arc_data_transform(*arc, transform) : std::nullopt;
  return carried ? CurveKind(*carried) : Polyline{};
}

void transform_moved_arcs(Entities& entities, const std::set<VertexId>& moved, const Mat4& transform) {
  if (entities.curves.empty()) return;
  // One edge for each curve is enough, as the rest are reached from it; `emplace` keeps the first.
  std::map<CurveId, EdgeId> touched;
  for (const VertexId id : moved) {
    const Vertex* vertex = entities.vertices.get(id);
    if (!vertex) continue;
    for (const EdgeId edge : vertex->edges) {
      if (const std::optional<CurveId> curve = curve_id_of(entities, edge)) touched.emplace(*curve, edge);
    }
  }

  const auto moved_whole = [&](EdgeId edge) {
    return std::ranges::all_of(entities.edges.at(edge).v, [&](VertexId end) { return moved.contains(end); });
  };
  for (const auto& [id, edge] : touched) {
    const Curve* curve = entities.curves.get(id);
    if (!curve || !curve->arc()) continue;
    // An arc with even one vertex outside `moved` keeps its record here, since the transform alone
    // no longer tells its shape.
    if (!std::ranges::all_of(connected_curve_edges(entities, id, {&edge, 1}), moved_whole)) continue;
    const CurveKind carried = transform_curve_kind(curve->kind, transform);
    entities.curves.at_mut(id).kind = carried;
  }
}

void copy_curves(Entities& target, const Entities& source, std::span<const EdgeId> source_edges,
                 const Mat4& transform) {
  // Grouped by the source's curves, so that copies of two curves that touch do not become one.
  std::map<CurveId, std::vector<EdgeId>> copies;
  for (const EdgeId edge : source_edges) {
    const std::optional<CurveId> curve = curve_id_of(source, edge);
    const std::optional<Segment> line = edge_points(source, edge);
    if (!curve || !line) continue;
    if (const std::optional<EdgeId> copy = find_copy(target, *line, transform)) copies[*curve].push_back(*copy);
  }

  // Copies that cannot be put on a curve stay plain edges.
  std::ignore = run_edit(target, [&]() -> ModelResult<> {
    for (const auto& [id, edges] : copies) {
      const Curve* curve = source.curves.get(id);
      // A failure concerns this curve alone, and the others are still made. Copies that landed on
      // edges already on a curve stay on that one, as `add_curve` passes them over.
      if (curve) std::ignore = add_curve(target, edges, transform_curve_kind(curve->kind, transform), curve->segments);
    }
    return {};
  });
}

void copy_curves_of_set(Entities& target, const Entities& source, const std::set<EdgeId>& source_edges,
                        const Mat4& transform) {
  // A set is not contiguous, so its edges are put in a vector to form the span.
  copy_curves(target, source, std::vector(source_edges.begin(), source_edges.end()), transform);
}

}  // namespace qm
