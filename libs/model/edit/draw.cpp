#include "model/edit/draw.h"

#include <algorithm>
#include <array>
#include <utility>

#include "geom/ring.h"
#include "geom/segment.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/edit/arguments.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/topology/close_faces.h"
#include "model/topology/coplanar.h"
#include "model/topology/half_edge.h"
#include "model/topology/lookups.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Inches. Each split may bend an edge by `kTolerance`, and its pieces may be split again.
constexpr double kMaxBend = 10 * kTolerance;

/// How often the loops of an outline are collected while collecting them still splits their own edges.
constexpr int kMaxOutlinePasses = 3;

bool coincide(const Vec3& a, const Vec3& b) { return distance(a, b) <= kTolerance; }

/// The step from `vertex` that leads on along `line` and strays least from it.
std::optional<HalfEdge> next_piece(const Entities& entities, VertexId vertex, const Segment& line) {
  const Vertex& here = entities.vertices.at(vertex);
  std::optional<HalfEdge> best;
  double least_bend = kMaxBend;
  for (const EdgeId id : here.edges) {
    const VertexId far = entities.edges.at(id).other_end(vertex);
    const Vec3& position = entities.vertices.at(far).position;
    const double bend = point_segment_distance(position, line.a, line.b);
    if (dot(position - here.position, line.b - line.a) > 0 && bend < least_bend) {
      best = HalfEdge{id, vertex, far};
      least_bend = bend;
    }
  }
  return best;
}

/// Appends the edge that was drawn as `drawn` or, if a later line has split it, its pieces.
void append_surviving_edges(const Entities& entities, const HalfEdge& drawn, std::vector<EdgeId>& edges) {
  if (entities.edges.contains(drawn.edge)) return edges.push_back(drawn.edge);
  const Segment line{entities.vertices.at(drawn.from).position, entities.vertices.at(drawn.to).position};
  for (VertexId vertex = drawn.from; vertex != drawn.to;) {
    const std::optional<HalfEdge> piece = next_piece(entities, vertex, line);
    if (!piece) return;
    edges.push_back(piece->edge);
    vertex = piece->to;
  }
}

/// Draws a line between each two neighbours of `points` that are apart, and returns the edges along them all.
ModelResult<std::vector<EdgeId>> draw_sides(Entities& entities, std::span<const Vec3> points) {
  std::vector<HalfEdge> drawn;
  for (std::size_t i = 1; i < points.size(); ++i) {
    if (coincide(points[i - 1], points[i])) continue;
    const SegmentEdges side = QM_TRY(add_segment(entities, points[i - 1], points[i]));
    close_faces(entities, side.created);
    for (const EdgeUse use : side.uses) {
      const Edge& edge = entities.edges.at(use.edge);
      drawn.push_back({use.edge, use.start(edge), use.end(edge)});
    }
  }
  if (drawn.empty()) return fail(ModelError::zero_length_edge());
  std::vector<EdgeId> edges;
  for (const HalfEdge& half : drawn) append_surviving_edges(entities, half, edges);
  return edges;
}

std::optional<FaceId> face_within(const Entities& entities, std::span<const Vec3> corners) {
  const std::optional<Plane> plane = polygon_normal(corners);
  const std::optional<Vec3> inside = plane ? interior_point(corners, {}, plane->normal) : std::nullopt;
  return inside ? face_at_point(entities, *inside) : std::nullopt;
}

/// Takes out every step that goes along an edge and straight back. A vertex within the tolerance of both sides at a
/// corner splits them both, and the loop then runs out to the corner and back over one edge: the tip beyond that
/// vertex is narrower than the tolerance, so the face without it is the same face.
Loop without_spurs(Loop loop) {
  for (bool found = true; found && loop.size() > 2;) {
    found = false;
    for (std::size_t i = 0; i < loop.size(); ++i) {
      const std::size_t next = (i + 1) % loop.size();
      if (loop[i].edge != loop[next].edge) continue;
      loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(std::max(i, next)));
      loop.erase(loop.begin() + static_cast<std::ptrdiff_t>(std::min(i, next)));
      found = true;
      break;
    }
  }
  return loop;
}

/// The loops of an outline whose edges are in place.
ModelResult<Face> collect_loops(Entities& entities, std::span<const Vec3> outer, HoleLoops holes) {
  for (int pass = 0; pass < kMaxOutlinePasses; ++pass) {
    Face face;
    face.outer = without_spurs(QM_TRY(outline_loop(entities, outer)));
    for (const std::vector<Vec3>& hole : holes) {
      if (hole.size() > 2) face.inner.push_back(without_spurs(QM_TRY(outline_loop(entities, hole))));
    }
    if (std::ranges::all_of(face_edges(face), [&](EdgeId edge) { return entities.edges.contains(edge); })) return face;
  }
  return fail(ModelError::degenerate("face outline keeps splitting at tolerance scale"));
}

}  // namespace

ModelResult<std::vector<EdgeId>> draw_polyline(Entities& entities, std::span<const Vec3> points) {
  QM_TRY(require_points(points));
  return run_edit(entities, [&] { return draw_sides(entities, points); });
}

ModelResult<DrawResult> draw_polygon(Entities& entities, std::span<const Vec3> points) {
  QM_TRY(require_points(points));
  const std::vector<Vec3> corners = distinct_ring_points(points, kTolerance);
  if (corners.size() < 3) return fail(ModelError::degenerate("polygon needs 3 distinct points"));
  std::vector<Vec3> closed = corners;
  closed.push_back(corners.front());
  return run_edit(entities, [&]() -> ModelResult<DrawResult> {
    std::vector<EdgeId> edges = QM_TRY(draw_sides(entities, closed));
    return DrawResult{.face = face_within(entities, corners), .edges = std::move(edges)};
  });
}

ModelResult<DrawResult> draw_rectangle(Entities& entities, Vec3 corner, Vec3 u, Vec3 v) {
  QM_TRY(require_finite(u));
  QM_TRY(require_finite(v));
  if (length(u) <= kTolerance || length(v) <= kTolerance || length(cross(u, v)) <= kMinFaceArea) {
    return fail(ModelError::degenerate("rectangle sides"));
  }
  return draw_polygon(entities, std::array{corner, corner + u, corner + u + v, corner + v});
}

ModelResult<FaceId> add_face_outline(Entities& entities, std::span<const Vec3> outer, HoleLoops holes) {
  QM_TRY(require_points(outer));
  for (const std::vector<Vec3>& hole : holes) QM_TRY(require_points(hole));
  const Plane plane = QM_TRY(ok_or(polygon_normal(outer), ModelError::degenerate("face outline")));
  if (!polygon_lies_in_plane(outer, holes, plane)) return fail(ModelError::not_planar());

  return run_edit(entities, [&]() -> ModelResult<FaceId> {
    // Later sides may split earlier ones, so the loops are collected only when all are in place.
    QM_TRY(outline_loop(entities, outer));
    for (const std::vector<Vec3>& hole : holes) QM_TRY(outline_loop(entities, hole));
    Face face = QM_TRY(collect_loops(entities, outer, holes));
    return add_face_from_loops(entities, std::move(face.outer), std::move(face.inner), {}, plane.normal);
  });
}

ModelResult<Loop> outline_loop(Entities& entities, std::span<const Vec3> points) {
  Loop loop;
  for (std::size_t i = 0; i < points.size(); ++i) {
    const Vec3& next = points[(i + 1) % points.size()];
    if (coincide(points[i], next)) continue;
    const SegmentEdges side = QM_TRY(add_segment(entities, points[i], next));
    append_ids(loop, side.uses);
  }
  return loop;
}

}  // namespace qm
