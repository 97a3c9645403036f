#include "geom/delaunay_mesh.h"

#include <array>
#include <utility>

#include "base/check.h"

namespace qm {
namespace {

constexpr std::uint64_t kBaseBudget = 1'000'000;
constexpr std::uint64_t kBudgetPerTriangle = 64;
constexpr std::uint64_t kBudgetPerConstraint = 256;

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

DelaunayMesh::DelaunayMesh(std::span<const GridPoint> points, std::size_t constraint_count)
    : points_(points), corner_at_(points.size(), kNoSide) {
  Sweep(*this).run();
  budget_ = kBaseBudget + kBudgetPerTriangle * (sides_.size() / 3) + kBudgetPerConstraint * constraint_count;
  std::vector<SideId> stack;
  for (auto side = static_cast<SideId>(sides_.size()); side-- > 0;) {
    stack.assign(1, side);
    legalize_edges(stack);
  }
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
