#include "geom/delaunay_mesh.h"

#include <algorithm>
#include <array>
#include <utility>

#include "base/check.h"
#include "base/hash.h"

namespace qm {
namespace {

constexpr std::uint64_t kBaseBudget = 1'000'000;
constexpr std::uint64_t kBudgetPerTriangle = 64;
constexpr std::uint64_t kBudgetPerConstraint = 256;
/// The flips that the sweep's triangulation may take to become Delaunay, per triangle beyond the base. Scattered points
/// take about 5 and a square lattice a quarter of its side; a long line of points that the sweep meets all at once, or
/// two long rows a hair apart, take them by the square of their length.
constexpr std::uint64_t kSweepFlipsPerTriangle = 32;

/// Whether the origin lies strictly inside the circle through the counter-clockwise triangle.
bool circle_holds_origin(GridPoint a, GridPoint b, GridPoint c) {
  const auto lift = [](GridPoint p) -> __int128 { return dot(p, p); };
  return lift(a) * cross(b, c) + lift(b) * cross(c, a) + lift(c) * cross(a, b) > 0;
}

}  // namespace

/// Makes a first triangulation: each point in turn is joined to all that it sees of the hull so far.
class DelaunayMesh::Sweep {
 public:
  explicit Sweep(DelaunayMesh& mesh) : mesh_(mesh), hull_(mesh.points_.size()) {}

  void run() {
    const auto count = static_cast<Vertex>(hull_.size());
    Vertex off_line = 2;
    while (off_line < count && mesh_.turn(0, 1, off_line) == 0) ++off_line;
    if (off_line >= count) return;

    mesh_.sides_.reserve(6 * hull_.size());
    const bool on_the_left = mesh_.turn(0, 1, off_line) > 0;
    for (Vertex v = 0; v + 1 < off_line; ++v)
      add_triangle({on_the_left ? v : v + 1, on_the_left ? v + 1 : v, off_line});
    for (Vertex v = off_line + 1; v < count; ++v) join(v);
  }

 private:
  /// A vertex of the counter-clockwise hull, with the side that leads from it to the next.
  struct HullVertex {
    Vertex before = 0;
    Vertex after = 0;
    SideId side = kNoSide;
  };

  /// The point added last leads the hull in the direction of the sweep, so it is always among those that `vertex` sees.
  void join(Vertex vertex) {
    const auto sees_edge_from = [&](Vertex from) { return mesh_.turn(from, hull_[from].after, vertex) < 0; };
    Vertex from = vertex - 1;
    while (sees_edge_from(hull_[from].before)) from = hull_[from].before;
    while (sees_edge_from(from)) {
      const Vertex to = hull_[from].after;
      add_triangle({to, from, vertex});
      from = to;
    }
  }

  /// Each side either covers an edge of the hull or becomes one.
  void add_triangle(const std::array<Vertex, 3>& corners) {
    auto& sides = mesh_.sides_;
    const auto first = static_cast<SideId>(sides.size());
    for (const Vertex corner : corners) {
      mesh_.corner_at_[corner] = static_cast<SideId>(sides.size());
      sides.push_back({corner});
    }
    for (SideId side = first; side < first + 3; ++side) {
      const auto [from, to] = mesh_.edge_of(side);
      if (hull_[to].side == kNoSide || hull_[to].after != from) continue;
      sides[side].twin = hull_[to].side;
      sides[hull_[to].side].twin = side;
    }
    for (SideId side = first; side < first + 3; ++side) {
      if (sides[side].twin != kNoSide) continue;
      const auto [from, to] = mesh_.edge_of(side);
      hull_[from].after = to;
      hull_[from].side = side;
      hull_[to].before = from;
    }
  }

  DelaunayMesh& mesh_;
  std::vector<HullVertex> hull_;
};

/// Makes the Delaunay triangulation by inserting the points one by one, each into the triangle or next to the hull
/// edges that it finds by walking from the last, and flipping the edges round it until all are Delaunay again. They
/// come in rounds of doubling size, in random order from round to round and along a space-filling curve within one, so
/// that no arrangement of the points makes the work grow faster than n log n in expectation.
class DelaunayMesh::Insertion {
 public:
  explicit Insertion(DelaunayMesh& mesh) : mesh_(mesh), hull_(mesh.points_.size()) {}

  void run() {
    const std::vector<Vertex> order = insertion_order();
    // The first three that span a triangle; the points before the third lie on one line and follow later.
    std::size_t third = 2;
    while (third < order.size() && mesh_.turn(order[0], order[1], order[third]) == 0) ++third;
    if (third >= order.size()) return;
    Vertex a = order[0];
    Vertex b = order[1];
    const Vertex c = order[third];
    if (mesh_.turn(a, b, c) < 0) std::swap(a, b);
    mesh_.add_triangle(a, b, c);
    hull_[a] = {c, b};
    hull_[b] = {a, c};
    hull_[c] = {b, a};
    SideId near = 0;
    for (std::size_t k = 2; k < order.size(); ++k) {
      if (k != third) near = insert(order[k], near);
    }
  }

 private:
  struct HullVertex {
    Vertex before = 0;
    Vertex after = 0;
  };

  std::vector<Vertex> insertion_order() const {
    const auto count = static_cast<Vertex>(hull_.size());
    std::vector<Vertex> order(count);
    for (Vertex v = 0; v < count; ++v) order[v] = v;
    std::uint64_t state = 0x9e3779b97f4a7c15;
    for (Vertex k = count; k > 1; --k) std::swap(order[k - 1], order[next_random(state) % k]);
    std::vector<std::pair<std::uint64_t, Vertex>> keyed(count);
    for (Vertex k = 0; k < count; ++k) keyed[k] = {curve_position(mesh_.points_[order[k]]), order[k]};
    for (std::size_t end = count; end > 0;) {
      const std::size_t begin = end / 2;
      std::sort(keyed.begin() + static_cast<std::ptrdiff_t>(begin), keyed.begin() + static_cast<std::ptrdiff_t>(end));
      end = begin;
    }
    for (Vertex k = 0; k < count; ++k) order[k] = keyed[k].second;
    return order;
  }

  /// SplitMix64's next output, with `state` advanced.
  static std::uint64_t next_random(std::uint64_t& state) {
    return splitmix64(std::exchange(state, state + 0x9e3779b97f4a7c15));
  }

  /// The point's place along a Hilbert curve through the grid, whose coordinates lie within 2^27 of 0.
  static std::uint64_t curve_position(GridPoint point) {
    constexpr std::uint64_t kSize = std::uint64_t{1} << 29;
    auto x = static_cast<std::uint64_t>(point.x + (std::int64_t{1} << 27));
    auto y = static_cast<std::uint64_t>(point.y + (std::int64_t{1} << 27));
    std::uint64_t position = 0;
    for (std::uint64_t half = kSize / 2; half > 0; half /= 2) {
      const std::uint64_t rx = (x & half) != 0;
      const std::uint64_t ry = (y & half) != 0;
      position += half * half * ((3 * rx) ^ ry);
      if (ry == 0) {
        if (rx == 1) {
          x = kSize - 1 - x;
          y = kSize - 1 - y;
        }
        std::swap(x, y);
      }
    }
    return position;
  }

  enum class Where { Inside, OnEdge, BeyondHull };
  struct Place {
    Where where = Where::Inside;
    /// A side of the triangle that holds the vertex, the side it lies on, or a hull side that it lies beyond.
    SideId side = 0;
  };

  /// Inserts the vertex, looking for it from the side `near`, and returns a side next to it.
  SideId insert(Vertex vertex, SideId near) {
    std::vector<SideId> stack;
    const Place place = locate(vertex, near);
    switch (place.where) {
      case Where::Inside: split_triangle(vertex, place.side - place.side % 3, stack); break;
      case Where::OnEdge: split_edge(vertex, place.side, stack); break;
      case Where::BeyondHull: join(vertex, mesh_.edge_of(place.side).a, stack); break;
    }
    mesh_.legalize_edges(stack);
    return mesh_.corner_at_[vertex];
  }

  Place locate(Vertex vertex, SideId from) {
    SideId triangle = from - from % 3;
    for (;;) {
      // The side tried first changes from step to step, so that the walk cannot go round in a circle.
      const auto start = static_cast<SideId>(next_random(walk_) % 3);
      std::optional<SideId> on_edge;
      std::optional<SideId> crossed;
      for (SideId k = 0; k < 3 && !crossed; ++k) {
        const SideId side = triangle + (start + k) % 3;
        const auto [a, b] = mesh_.edge_of(side);
        const int turn = mesh_.turn(a, b, vertex);
        if (turn == 0) on_edge = side;
        if (turn < 0) crossed = side;
      }
      if (!crossed) return on_edge ? Place{Where::OnEdge, *on_edge} : Place{Where::Inside, triangle};
      const SideId twin = mesh_.sides_[*crossed].twin;
      if (twin == kNoSide) return {Where::BeyondHull, *crossed};
      triangle = twin - twin % 3;
    }
  }

  /// Joins a vertex beyond the hull to every hull edge that it sees, `from` being the start of one of them.
  void join(Vertex vertex, Vertex from, std::vector<SideId>& stack) {
    const auto sees_edge_from = [&](Vertex v) { return mesh_.turn(v, hull_[v].after, vertex) < 0; };
    while (sees_edge_from(hull_[from].before)) from = hull_[from].before;
    const Vertex first = from;
    // The side of the triangle added last that leads from the vertex to the start of the next edge.
    SideId open = kNoSide;
    while (sees_edge_from(from)) {
      const Vertex to = hull_[from].after;
      const SideId covered = mesh_.find_edge({from, to});
      const SideId added = mesh_.add_triangle(to, from, vertex);
      mesh_.set_side(added + 2, vertex, covered);
      if (open != kNoSide) mesh_.set_side(added, to, open);
      open = added + 1;
      stack.push_back(added + 2);
      from = to;
    }
    hull_[first].after = vertex;
    hull_[vertex] = {first, from};
    hull_[from].before = vertex;
  }

  void split_triangle(Vertex vertex, SideId triangle, std::vector<SideId>& stack) {
    const std::array<Vertex, 3> corners{mesh_.apex(triangle), mesh_.apex(triangle + 1), mesh_.apex(triangle + 2)};
    const std::array<SideId, 3> outer{mesh_.sides_[triangle].twin, mesh_.sides_[triangle + 1].twin,
                                      mesh_.sides_[triangle + 2].twin};
    const std::array<SideId, 3> first{triangle, mesh_.add_triangle(vertex, vertex, vertex),
                                      mesh_.add_triangle(vertex, vertex, vertex)};
    // Each new triangle keeps one side of the old one, facing the vertex.
    for (int k = 0; k < 3; ++k) {
      mesh_.set_side(first[k], vertex, outer[k]);
      mesh_.set_side(first[k] + 1, corners[(k + 1) % 3], first[(k + 1) % 3] + 2);
      mesh_.set_side(first[k] + 2, corners[(k + 2) % 3], first[(k + 2) % 3] + 1);
      stack.push_back(first[k]);
    }
  }

  /// Splits the side's edge, and the triangles on either side of it, at the vertex.
  void split_edge(Vertex vertex, SideId side, std::vector<SideId>& stack) {
    const SideId twin = mesh_.sides_[side].twin;
    const auto [a, b] = mesh_.edge_of(side);
    const auto [before, after] = split_half(vertex, side, stack);
    if (twin == kNoSide) {
      hull_[a].after = vertex;
      hull_[vertex] = {a, b};
      hull_[b].before = vertex;
      return;
    }
    const auto [twin_before, twin_after] = split_half(vertex, twin, stack);
    mesh_.set_side(before, mesh_.apex(before), twin_after);
    mesh_.set_side(after, mesh_.apex(after), twin_before);
  }

  /// Cuts the triangle of the side into two at the vertex on that side, and returns their sides along it, from its
  /// start to the vertex and from the vertex to its end.
  std::pair<SideId, SideId> split_half(Vertex vertex, SideId side, std::vector<SideId>& stack) {
    const Vertex c = mesh_.apex(side);
    const auto [a, b] = mesh_.edge_of(side);
    const SideId from_c = mesh_.sides_[previous(side)].twin;
    const SideId to_c = mesh_.sides_[next(side)].twin;
    const SideId first = side - side % 3;
    const SideId second = mesh_.add_triangle(vertex, vertex, vertex);
    mesh_.set_side(first, vertex, from_c);
    mesh_.set_side(first + 1, c, kNoSide);
    mesh_.set_side(first + 2, a, second + 1);
    mesh_.set_side(second, vertex, to_c);
    mesh_.set_side(second + 1, b, first + 2);
    mesh_.set_side(second + 2, c, kNoSide);
    stack.push_back(first);
    stack.push_back(second);
    return {first + 1, second + 2};
  }

  DelaunayMesh& mesh_;
  std::vector<HullVertex> hull_;
  std::uint64_t walk_ = 0;
};

DelaunayMesh::DelaunayMesh(std::span<const GridPoint> points, std::size_t constraint_count)
    : points_(points), corner_at_(points.size(), kNoSide) {
  // Where several triangulations are Delaunay, as in a lattice, the order of the flips picks one. The sweep's is kept
  // wherever it finishes in reasonable time, so that those meshes come out as they always have; where it would take
  // too long, the mesh is built again by insertion, whose work no arrangement of the points can blow up.
  Sweep(*this).run();
  const std::uint64_t budget =
      kBaseBudget + kBudgetPerTriangle * (sides_.size() / 3) + kBudgetPerConstraint * constraint_count;
  const std::uint64_t sweep_flips = kBaseBudget + kSweepFlipsPerTriangle * (sides_.size() / 3);
  budget_ = sweep_flips;
  std::vector<SideId> stack;
  for (auto side = static_cast<SideId>(sides_.size()); side-- > 0 && budget_ > 0;) {
    stack.assign(1, side);
    legalize_edges(stack);
  }
  if (budget_ > 0) {
    budget_ = budget - (sweep_flips - budget_);
    return;
  }
  sides_.clear();
  corner_at_.assign(points.size(), kNoSide);
  budget_ = budget;
  Insertion(*this).run();
}

bool DelaunayMesh::insert_constraint(Vertex from, Vertex to) {
  while (from != to) {
    auto stretch = first_stretch(from, to);
    if (!stretch) return false;
    const Edge segment{from, stretch->end};
    const auto new_edges = clear_way(segment, std::move(stretch->crossed));
    if (!new_edges) return false;

    Side& side = sides_[find_edge(segment)];
    side.constrained = true;
    if (side.twin != kNoSide) sides_[side.twin].constrained = true;

    std::vector<SideId> stack;
    for (const Edge edge : *new_edges) stack.push_back(find_edge(edge));
    legalize_edges(stack);
    from = segment.b;
  }
  return true;
}

std::vector<TriangleIndices> DelaunayMesh::triangles() const {
  std::vector<TriangleIndices> triangles(sides_.size() / 3);
  for (SideId side = 0; side < sides_.size(); ++side) triangles[side / 3][side % 3] = apex(side);
  return triangles;
}

void DelaunayMesh::set_side(SideId side, Vertex apex, SideId twin) {
  sides_[side] = {apex, twin};
  if (twin != kNoSide) sides_[twin].twin = side;
  corner_at_[apex] = side;
}

DelaunayMesh::SideId DelaunayMesh::add_triangle(Vertex a, Vertex b, Vertex c) {
  const auto first = static_cast<SideId>(sides_.size());
  for (const Vertex corner : {a, b, c}) {
    corner_at_[corner] = static_cast<SideId>(sides_.size());
    sides_.push_back({corner});
  }
  return first;
}

int DelaunayMesh::turn(Vertex a, Vertex b, Vertex c) const {
  const std::int64_t area = cross(points_[b] - points_[a], points_[c] - points_[a]);
  return (area > 0) - (area < 0);
}

bool DelaunayMesh::edges_cross(Edge first, Edge second) const {
  const auto separates = [this](Edge line, Edge ends) {
    return turn(line.a, line.b, ends.a) * turn(line.a, line.b, ends.b) < 0;
  };
  return separates(first, second) && separates(second, first);
}

template <class Accept>
std::optional<DelaunayMesh::SideId> DelaunayMesh::find_corner(Vertex vertex, Accept accept) const {
  const SideId first = corner_at_[vertex];
  // Around a vertex of the hull the walk comes to an end, and the rest lies the other way.
  for (const auto step : {next, previous}) {
    for (SideId corner = first;;) {
      if (accept(corner)) return corner;
      const SideId across = sides_[step(corner)].twin;
      if (across == kNoSide) break;
      corner = step(across);
      if (corner == first) return std::nullopt;
    }
  }
  return std::nullopt;
}

DelaunayMesh::SideId DelaunayMesh::find_edge(Edge edge) const {
  const auto corner =
      find_corner(edge.a, [&](SideId at) { return edge_of(at).a == edge.b || edge_of(at).b == edge.b; });
  QM_CHECK(corner.has_value());
  return edge_of(*corner).a == edge.b ? previous(*corner) : next(*corner);
}

bool DelaunayMesh::is_illegal(SideId side) const {
  if (sides_[side].twin == kNoSide || sides_[side].constrained) return false;
  const GridPoint beyond = points_[apex(sides_[side].twin)];
  const auto [a, b] = edge_of(side);
  return circle_holds_origin(points_[apex(side)] - beyond, points_[a] - beyond, points_[b] - beyond);
}

void DelaunayMesh::flip_edge(SideId side) {
  const SideId twin = sides_[side].twin;
  const Vertex p = apex(side);
  const Vertex q = apex(twin);
  // The quadrilateral runs p, a, q, b; each of its sides is kept under the name of the vertex that it leaves.
  const Side from_p = sides_[previous(side)];
  const Side from_a = sides_[next(twin)];
  const Side from_q = sides_[previous(twin)];
  const Side from_b = sides_[next(side)];
  const auto [a, b] = edge_of(side);

  const auto place = [this](SideId at, Vertex corner, const Side& edge) {
    sides_[at] = {corner, edge.twin, edge.constrained};
    if (edge.twin != kNoSide) sides_[edge.twin].twin = at;
    corner_at_[corner] = at;
  };
  const SideId near = side - side % 3;
  const SideId far = twin - twin % 3;
  place(near, p, from_a);
  place(near + 1, a, {.twin = far + 1});
  place(near + 2, q, from_p);
  place(far, q, from_b);
  place(far + 1, b, {.twin = near + 1});
  place(far + 2, p, from_q);
}

void DelaunayMesh::legalize_edges(std::vector<SideId>& stack) {
  while (!stack.empty() && budget_ > 0) {
    const SideId side = stack.back();
    stack.pop_back();
    if (!is_illegal(side)) continue;
    --budget_;
    const SideId near = side - side % 3;
    const SideId far = sides_[side].twin - sides_[side].twin % 3;
    flip_edge(side);
    for (const SideId outer : {near, near + 2, far, far + 2}) stack.push_back(outer);
  }
}

std::optional<DelaunayMesh::Stretch> DelaunayMesh::first_stretch(Vertex from, Vertex to) const {
  const auto on_the_way = [&](Vertex v) {
    return turn(from, to, v) == 0 && dot(points_[v] - points_[from], points_[to] - points_[from]) > 0;
  };
  const auto corner = find_corner(from, [&](SideId at) {
    const auto [right, left] = edge_of(at);
    return on_the_way(right) || on_the_way(left) || (turn(from, to, right) < 0 && turn(from, to, left) > 0);
  });
  if (!corner) return std::nullopt;
  for (const Vertex neighbour : {edge_of(*corner).a, edge_of(*corner).b}) {
    if (on_the_way(neighbour)) return Stretch{neighbour};
  }

  Stretch stretch;
  for (SideId side = *corner; !sides_[side].constrained && sides_[side].twin != kNoSide;) {
    stretch.crossed.push_back(edge_of(side));
    const SideId entered = sides_[side].twin;
    stretch.end = apex(entered);
    const int passes = turn(from, to, stretch.end);
    if (passes == 0) return stretch;
    side = passes < 0 ? previous(entered) : next(entered);
  }
  return std::nullopt;
}

std::optional<std::vector<DelaunayMesh::Edge>> DelaunayMesh::clear_way(Edge segment, std::deque<Edge> crossed) {
  std::vector<Edge> new_edges;
  for (; !crossed.empty(); crossed.pop_front()) {
    if (budget_ == 0) return std::nullopt;
    --budget_;
    const Edge edge = crossed.front();
    const SideId side = find_edge(edge);
    const Edge diagonal{apex(side), apex(sides_[side].twin)};
    // Only the diagonal of a convex quadrilateral can be flipped. Some crossed edge always is one, so this one waits.
    if (!edges_cross(edge, diagonal)) {
      crossed.push_back(edge);
      continue;
    }
    flip_edge(side);
    if (edges_cross(segment, diagonal)) {
      crossed.push_back(diagonal);
    } else {
      new_edges.push_back(diagonal);
    }
  }
  return new_edges;
}

}  // namespace qm
