#pragma once

#include <optional>
#include <span>
#include <vector>

#include "geom/aabb.h"
#include "geom/plane.h"
#include "model/core/entities.h"
#include "model/topology/half_edge.h"

namespace qm {

/// A closed path of half-edges that meets no vertex twice.
struct Ring {
  std::vector<HalfEdge> half_edges;
  /// Where each half-edge starts, in the coordinates of the plane.
  std::vector<Vec2> points;
  /// Positive when the ring runs counter-clockwise, and so has its inside on its left.
  double area = 0;
};

/// The edges of a container that lie in one plane, seen as a drawing in that plane. Nothing is gathered beforehand:
/// a question costs as much as the boundary it is about, however large the drawing is.
class PlanarGraph {
 public:
  PlanarGraph(const Entities& entities, const Plane& plane);

  const Plane& plane() const { return plane_; }

  /// Whether the half-edge exists and lies in the plane.
  bool holds(const HalfEdge& half) const;

  /// Follows the boundary of the region on the left of `start`, always by the sharpest left turn, until it is back.
  /// The walk goes out and back along edges that have the region on both sides. Empty if it never closes.
  std::vector<HalfEdge> trace_loop(const HalfEdge& start) const;

  /// Cuts a walk where it touches itself and leaves out the edges that it takes both ways. At most one of the rings
  /// runs counter-clockwise: the region's outer boundary. The others are holes in the region.
  std::vector<Ring> rings_of(std::span<const HalfEdge> walk) const;

  /// The holes of the region whose outer boundary was found as `outer` on `walk`: the walk's own clockwise rings and
  /// the outlines of the islands in it, ordered by their oldest vertex.
  std::vector<Ring> holes_of(const Ring& outer, std::span<const HalfEdge> walk) const;

 private:
  bool holds(VertexId vertex) const;
  Vec2 point(VertexId vertex) const;

  /// Of the half-edges that leave `vertex`, the first one clockwise from the direction `back`; along `last_resort`
  /// only if there is no other.
  std::optional<HalfEdge> first_clockwise(VertexId vertex, Vec2 back, std::optional<EdgeId> last_resort) const;

  /// The leftmost vertex of each group of connected edges that lies near `outer` and does not touch `walk`, from
  /// left to right.
  std::vector<VertexId> island_tips(const Ring& outer, std::span<const HalfEdge> walk) const;

  const Entities& entities_;
  Plane plane_;
  PlaneBasis basis_;
};

}  // namespace qm
