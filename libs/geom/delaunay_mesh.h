#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <limits>
#include <optional>
#include <span>
#include <vector>

#include "geom/integer_grid.h"
#include "geom/triangulate.h"

namespace qm {

/// The working triangulation of `delaunay_triangulate`. A vertex is an index into the points it was given.
class DelaunayMesh {
 public:
  using Vertex = std::uint32_t;

  /// Triangulates `points`, which are distinct, sorted by x and then y, and outlive the mesh. The number of constraints
  /// to come goes into the budget that bounds all flipping.
  DelaunayMesh(std::span<const GridPoint> points, std::size_t constraint_count);

  bool empty() const { return sides_.empty(); }

  /// Makes the segment a chain of edges that are never flipped again. False when it crosses an earlier constraint or
  /// the budget is spent; the mesh is then still a triangulation.
  bool insert_constraint(Vertex from, Vertex to);

  std::vector<TriangleIndices> triangles() const;

 private:
  /// Triangle t has the sides 3t to 3t + 2, counter-clockwise. A side also stands for the corner that faces it.
  using SideId = std::uint32_t;
  static constexpr SideId kNoSide = std::numeric_limits<SideId>::max();

  struct Side {
    Vertex apex = 0;        ///< The corner that faces this side.
    SideId twin = kNoSide;  ///< The same edge in the neighbouring triangle.
    bool constrained = false;
  };

  struct Edge {
    Vertex a = 0;
    Vertex b = 0;
  };

  /// The part of a constraint up to the first vertex that lies on it.
  struct Stretch {
    Vertex end = 0;
    std::deque<Edge> crossed;
  };

  class Sweep;
  class Insertion;

  static SideId next(SideId side) { return side % 3 == 2 ? side - 2 : side + 1; }
  static SideId previous(SideId side) { return side % 3 == 0 ? side + 2 : side - 1; }
  Vertex apex(SideId side) const { return sides_[side].apex; }
  Edge edge_of(SideId side) const { return {apex(next(side)), apex(previous(side))}; }

  /// 1 when the three turn counter-clockwise, -1 when clockwise, 0 when they lie on one line.
  int turn(Vertex a, Vertex b, Vertex c) const;
  /// Whether the two edges meet in a point that is an end of neither.
  bool edges_cross(Edge first, Edge second) const;

  /// The first corner at `vertex` that `accept` holds for.
  template <class Accept>
  std::optional<SideId> find_corner(Vertex vertex, Accept accept) const;
  SideId find_edge(Edge edge) const;

  /// Sets one side of a triangle, and the twin's link back to it.
  void set_side(SideId side, Vertex apex, SideId twin);
  /// Appends a triangle with no neighbours yet, and returns its first side.
  SideId add_triangle(Vertex a, Vertex b, Vertex c);

  bool is_illegal(SideId side) const;
  /// Replaces the edge by the other diagonal of its two triangles, in each of which that is the middle side.
  void flip_edge(SideId side);
  /// Flips edges, from those on the stack outward, until all are Delaunay.
  void legalize_edges(std::vector<SideId>& stack);

  std::optional<Stretch> first_stretch(Vertex from, Vertex to) const;
  /// Flips the crossed edges out of the segment's way, and returns the edges that took their place.
  std::optional<std::vector<Edge>> clear_way(Edge segment, std::deque<Edge> crossed);

  std::span<const GridPoint> points_;
  std::vector<Side> sides_;
  /// One of the corners at each vertex.
  std::vector<SideId> corner_at_;
  std::uint64_t budget_ = 0;
};

}  // namespace qm
