/*
 * Draws arcs and circles as chains of straight edges tied to a curve record, and redraws such a
 * chain with another segment count. Redrawing is the harder part, because faces can hang on the
 * chain: they are taken out first, the edges are replaced, and only then are faces built again
 * from the surviving and the new edges and matched to the old ones. Segment counts, the arc and
 * its plane are checked before the edit starts.
 */
#include "model/edit/arcs.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "model/core/tolerances.h"
#include "model/edit/curve_upkeep.h"
#include "model/edit/curves.h"
#include "model/edit/edges.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/topology/close_faces.h"
#include "model/topology/coplanar.h"
#include "model/topology/face_builder.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

// The range is tested on the 64-bit value before the cast: 4294967299 cast first would pass as 3.
// A closed curve needs three segments to enclose an area.
ModelResult<std::uint32_t> segment_count(std::uint64_t segments, bool closed, std::string_view limit) {
  if (segments < (closed ? 3 : 1) || segments > kMaxArcSegments) return fail(ModelError::limit_exceeded(limit));
  return static_cast<std::uint32_t>(segments);
}

/// The faces that a curve bounded, out of the container while the curve is drawn again.
class BorderingFaces {
 public:
  // Must be constructed while the old edges are still there. Afterwards `detached_` must not
  // change, since `owners_` keeps pointers into it.
  BorderingFaces(Entities& entities, const std::set<FaceId>& faces, const Plane& plane)
      : entities_(entities), plane_(plane) {
    for (const FaceId face : faces) detached_.push_back(detach_face(entities, face, plane.normal).value());
  }

  /// Puts faces back where faces were, now that the old curve is gone and `new_edges` stand for it.
  void rebuild(const std::vector<EdgeId>& new_edges) {
    if (detached_.empty()) return;
    std::vector<HalfEdge> starts;
    for (const DetachedFace& face : detached_) {
      for (const HalfEdge& half : face.half_edges) {
        if (!entities_.edges.contains(half.edge)) continue;
        starts.push_back(half);
        owners_.emplace(half, &face);
      }
    }
    for (const EdgeId id : new_edges) {
      const Edge& edge = entities_.edges.at(id);
      const HalfEdge forward{id, edge.v[0], edge.v[1]};
      for (const HalfEdge& half : {forward, forward.opposite()}) {
        starts.push_back(half);
        // A new segment can run along an edge that an old face already used. That side now belongs
        // to the redrawn curve and no longer tells which face lay there, so its owner is
        // forgotten.
        owners_.erase(half);
      }
    }

    const FaceBuildResult built = faces_from_loops_on_plane(entities_, plane_, starts, detached_);
    // A face with one former owner takes after it. Without one, it stays only if the builder
    // traced it to a former face; otherwise it would fill a loop that had no face, and is removed.
    for (const FaceId face : built.created) {
      if (const DetachedFace* owner = sole_owner_of_boundary(face)) {
        take_after(entities_, face, *owner);
      } else if (!built.origin.contains(face)) {
        remove_face(entities_, face);
      }
    }
  }

 private:
  /// The old face that lay where `face` lies along the edges that stayed. This tells more than a point inside does,
  /// which can fall into the strip that the curve has moved across.
  const DetachedFace* sole_owner_of_boundary(FaceId id) const {
    const Face& face = entities_.faces.at(id);
    const bool upright = dot(face.plane.normal, canonical_plane(plane_).normal) > 0;
    std::set<const DetachedFace*> found;
    for_each_use(face, [&](const EdgeUse& use) {
      const Edge& edge = entities_.edges.at(use.edge);
      const HalfEdge half{use.edge, use.start(edge), use.end(edge)};
      const auto owner = owners_.find(upright ? half : half.opposite());
      if (owner != owners_.end()) found.insert(owner->second);
    });
    return found.size() == 1 ? *found.begin() : nullptr;
  }

  Entities& entities_;
  Plane plane_;
  std::vector<DetachedFace> detached_;
  std::map<HalfEdge, const DetachedFace*> owners_;
};

// The faces are rebuilt in the arc's plane alone, so a circle that also bounds, say, the side
// walls of a cylinder is refused, before anything has changed.
ModelResult<std::set<FaceId>> faces_in_arc_plane(const Entities& entities, const CurveChain& chain,
                                                 const Plane& plane) {
  std::set<FaceId> faces;
  for (const EdgeId edge : chain.edges) {
    const auto& bounded = entities.edges.at(edge).faces;
    faces.insert(bounded.begin(), bounded.end());
  }
  for (const FaceId face : faces) {
    if (!face_lies_in_plane(entities, entities.faces.at(face), plane)) {
      return fail(ModelError::not_allowed("the curve bounds faces outside its plane"));
    }
  }
  return faces;
}

/// The points to draw through, one more than `segments`. An open chain's ends stay exactly where they are.
std::vector<Vec3> redrawn_points(const Entities& entities, const CurveChain& chain, const ArcData& arc,
                                 std::uint32_t segments) {
  // For a circle the arc gives as many points as segments, so 12 segments become 13 points with
  // the first one repeated. The computed ends of an open arc can differ from the stored vertices
  // by rounding; taking the stored positions keeps the chain joined to its neighbours.
  std::vector<Vec3> points = arc_data_points(arc, segments);
  if (chain.closed) {
    points.push_back(points.front());
  } else {
    points.front() = entities.vertices.at(chain.vertices.front()).position;
    points.back() = entities.vertices.at(chain.vertices.back()).position;
  }
  return points;
}

/// Replaces the chain's edges by edges through `points`, and returns those.
ModelResult<std::vector<EdgeId>> redraw_chain(Entities& entities, const CurveChain& chain,
                                              std::span<const Vec3> points) {
  for (const EdgeId edge : chain.edges) remove_edge(entities, edge);
  // An old vertex beside a new edge would bend it, so only those at the new corners are kept to be used again.
  std::set<VertexId> reused;
  for (const Vec3& point : points) {
    if (const std::optional<VertexId> vertex = find_vertex_at(entities, point)) reused.insert(*vertex);
  }
  for (const VertexId vertex : chain.vertices) {
    if (!reused.contains(vertex)) remove_vertex_if_unused(entities, vertex);
  }

  std::vector<EdgeId> edges;
  for (std::size_t i = 1; i < points.size(); ++i) {
    // Points this close count as one. A circle of radius 0.001 in 12 segments has sides of about
    // 0.0005, so none of them would be drawn.
    if (distance(points[i - 1], points[i]) <= kTolerance) continue;
    const SegmentEdges segment = QM_TRY(add_segment(entities, points[i - 1], points[i]));
    for (const EdgeUse& use : segment.uses) edges.push_back(use.edge);
  }
  // Adding a segment can divide an edge drawn earlier in the loop, whose id is then gone. Later
  // steps look the ids up with `at`, so only live ones may be returned.
  std::erase_if(edges, [&](EdgeId edge) { return !entities.edges.contains(edge); });
  for (const EdgeId edge : edges) {
    if (!entities.edges.at(edge).curve) entities.edges.at_mut(edge).curve = chain.curve;
  }
  // A kept vertex can end up without an edge, for example where a short segment was passed over.
  for (const VertexId vertex : reused) remove_vertex_if_unused(entities, vertex);
  return edges;
}

/// Divides the faces that `edges` run across, and fills no other loop that they close.
void split_crossed_faces(Entities& entities, std::span<const EdgeId> edges) {
  // Works on a copy, because closing faces can also fill empty loops. If no face was divided the
  // copy is dropped and the container stays as it was.
  Entities split = entities;
  const FaceBuildResult closed = close_faces(split, edges);
  if (closed.origin.empty()) return;
  for (const FaceId face : closed.created) {
    if (!closed.origin.contains(face)) remove_face(split, face);
  }
  entities = std::move(split);
}

}  // namespace

ModelResult<DrawResult> draw_arc(Entities& entities, const ArcData& arc, std::uint64_t segments) {
  const std::uint32_t count = QM_TRY(segment_count(segments, arc.is_full_circle(), "arc segments"));
  const ArcData checked = QM_TRY(normalized_arc(arc));
  const std::vector<Vec3> points = arc_data_points(checked, count);

  return run_edit(entities, [&]() -> ModelResult<DrawResult> {
    DrawResult drawn;
    if (checked.is_full_circle()) {
      drawn = QM_TRY(draw_polygon(entities, points));
    } else {
      drawn.edges = QM_TRY(draw_polyline(entities, points));
    }
    // The curve comes last because it is made from the edges drawn above.
    drawn.curve = QM_TRY(add_curve(entities, drawn.edges, checked, count));
    return drawn;
  });
}

ModelResult<CurveId> set_curve_segments(Entities& entities, EdgeId edge, std::uint64_t segments) {
  const CurveChain chain = QM_TRY(ok_or(curve_of_edge(entities, edge), not_on_a_curve()));
  const Curve* curve = entities.curves.get(chain.curve);
  if (!curve) return fail(ModelError::missing_entity(edge));
  if (!curve->arc()) return fail(ModelError::not_allowed("only arcs, circles and polygons have a segment count"));
  // Copied, because the curve's record is replaced during the edit.
  const ArcData arc = *curve->arc();
  const std::uint32_t count = QM_TRY(segment_count(segments, chain.closed, "curve segments"));
  const Plane plane =
      QM_TRY(ok_or(plane_from_point_normal(arc.center, arc.normal), ModelError::degenerate("arc plane")));
  const std::set<FaceId> faces = QM_TRY(faces_in_arc_plane(entities, chain, plane));
  const std::vector<Vec3> points = redrawn_points(entities, chain, arc, count);

  return run_edit(entities, [&]() -> ModelResult<CurveId> {
    // The order matters: faces are detached before their edges go, the record holds the new count
    // before upkeep runs, and the bordering faces are back before the new edges divide others that
    // they cross.
    BorderingFaces bordering(entities, faces, plane);
    const std::vector<EdgeId> edges = QM_TRY(redraw_chain(entities, chain, points));
    entities.curves.insert(chain.curve, {arc, count});
    bordering.rebuild(edges);
    split_crossed_faces(entities, edges);
    curve_upkeep(entities, {chain.curve}, {edges.begin(), edges.end()});
    // The curve can be gone after upkeep; the edit then fails instead of returning an id that
    // names nothing.
    if (!entities.curves.contains(chain.curve)) return fail(ModelError::degenerate("the rebuilt curve collapsed"));
    return chain.curve;
  });
}

}  // namespace qm
