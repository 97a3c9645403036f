/*
 * Projects segments vertically onto faces, and can then cut the faces along the result. Each
 * segment is clipped in plan against the faces its column meets, and the clipped ends take their
 * heights from the face's plane. Draping as edges runs in two stages: the pieces are computed
 * while the entities are still unchanged, then added as cuts. The edges that come back are matched
 * against the pieces once more, because cutting can yield edges that do not follow a piece.
 */
#include "model/terrain/drape.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "geom/aabb.h"
#include "geom/box_tree.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/edit_frame.h"
#include "model/edit/faces.h"
#include "model/terrain/plan_cut.h"
#include "model/terrain/plan_rings.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// The column of plan space over the segments' ends, from the lowest height to the highest.
Aabb plan_column(std::span<const Segment> segments) {
  // Starts inside out in plan, so that the first point sets both bounds; the heights stay at the
  // full range.
  Aabb box{{kInfinity, kInfinity, -kMaxCoordinate}, {-kInfinity, -kInfinity, kMaxCoordinate}};
  for (const Segment& s : segments) {
    for (const Vec3& p : {s.a, s.b}) {
      box.min.x = std::min(box.min.x, p.x);
      box.min.y = std::min(box.min.y, p.y);
      box.max.x = std::max(box.max.x, p.x);
      box.max.y = std::max(box.max.y, p.y);
    }
  }
  return box;
}

double distance_to_piece(const Vec3& point, const Segment& piece) {
  const Vec3 d = piece.b - piece.a;
  const double squared = dot(d, d);
  // A piece without length, or one whose squared length overflows, would spoil the division below,
  // so it counts as its first point.
  if (!(squared > 0) || !std::isfinite(squared)) return distance(point, piece.a);
  // Clamping keeps the foot on the piece: for a piece from x = 0 to 4 and a point at x = 6, the
  // share 24/16 becomes 1 and the distance is 2.
  return distance(point, piece.a + d * clamp01(dot(point - piece.a, d) / squared));
}

}  // namespace

ModelResult<std::vector<Segment>> drape_segments(const Entities& entities, std::span<const Segment> segments) {
  std::vector<Segment> pieces;
  for (const Segment& segment : segments) {
    if (!is_finite(segment.a) || !is_finite(segment.b)) continue;
    const Aabb column = plan_column(std::span(&segment, 1));
    const Vec2 a{segment.a.x, segment.a.y};
    const Vec2 b{segment.b.x, segment.b.y};
    for (const FaceId id : index_query_box(entities, column, kTolerance)) {
      const Face& face = entities.faces.at(id);
      // An upright face has no single height over a plan point, so its plane cannot be solved for
      // one.
      if (stands_upright(face.plane)) continue;
      const FacePoints points = face_points(entities, face);
      std::vector<PlanRing> holes;
      for (const auto& hole : points.holes) holes.push_back(plan_ring_of(hole));
      // Holes or inner corners can break a segment into several spans, each given as shares of the
      // way from a to b. Over a face that covers x = 2 to 5, a segment from x = 0 to 10 gives 0.2
      // and 0.5.
      for (const auto& [t0, t1] : clip_segment_to_polygon(plan_ring_of(points.outer), holes, a, b)) {
        const auto on_face = [&](double t) {
          const Vec2 p = a + (b - a) * t;
          return at_height(p, plane_height_at(face.plane, p));
        };
        const Segment piece{on_face(t0), on_face(t1)};
        // Judged in plan, as the ground is a height field: across a steep face, a piece shorter than the tolerance
        // in plan would join two points that are one point of the ground.
        if (is_finite(piece.a) && is_finite(piece.b) && distance(piece.a.xy(), piece.b.xy()) > kTolerance)
          pieces.push_back(piece);
      }
    }
    // Checked after each whole segment, so the list can pass the limit by the pieces of one
    // segment before it is refused.
    if (pieces.size() > kMaxDrapedPieces) return fail(ModelError::limit_exceeded("draped pieces"));
  }
  return pieces;
}

ModelResult<std::vector<EdgeId>> add_draped_edges(Entities& entities, std::span<const Segment> pieces) {
  return run_edit(entities, [&]() -> ModelResult<std::vector<EdgeId>> {
    std::vector<EdgeId> edges = QM_TRY(cut_faces_in_plan(entities, pieces));
    // An edge made early in the cutting may be gone by its end, and callers look these ids up.
    std::erase_if(edges, [&](EdgeId id) { return !entities.edges.contains(id); });
    return edges;
  });
}

ModelResult<std::vector<EdgeId>> drape_edges(Entities& entities, std::span<const Segment> segments) {
  const std::vector<Segment> pieces = QM_TRY(drape_segments(entities, segments));
  if (pieces.empty()) {
    return fail(ModelError::not_allowed("nothing to drape onto: no face lies above or below the edges"));
  }
  std::vector<EdgeId> edges = QM_TRY(add_draped_edges(entities, pieces));
  std::vector<Aabb> boxes;
  boxes.reserve(pieces.size());
  for (const Segment& piece : pieces) boxes.push_back(aabb_of(piece.a, piece.b));
  const BoxTree tree(boxes);
  std::erase_if(edges, [&](EdgeId id) {
    const std::optional<Segment> ends = edge_points(entities, id);
    if (!ends) return true;
    // The middle stands for the whole edge: an end may touch a piece that the edge then leaves.
    const Vec3 middle = midpoint(ends->a, ends->b);
    bool along = false;
    tree.visit_overlapping(aabb_of(middle, middle).grown(kLooseTolerance), [&](std::uint32_t piece) {
      along = distance_to_piece(middle, pieces[piece]) <= kLooseTolerance;
      // Stops at the first piece close enough; going on would let a farther piece overwrite the
      // hit.
      return !along;
    });
    return !along;
  });
  return edges;
}

}  // namespace qm
