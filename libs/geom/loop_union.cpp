#include "geom/loop_union.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <map>
#include <optional>
#include <utility>

#include "geom/aabb.h"
#include "geom/box_tree.h"
#include "geom/plan_angle.h"
#include "geom/polygon.h"

// The loops are cut wherever they meet and their cuts are merged into nodes. The pieces that have the region on just
// one side are its boundary, and are traced back into loops.

namespace qm {
namespace {

constexpr double kMergeDistance = 0.0005;
constexpr double kMaxCoordinate = 1e9;
constexpr double kMinLoopArea = 1e-6;

using Loop2d = std::vector<Vec2>;
using NodeId = std::uint32_t;

struct LoopEdge {
  Vec2 from;
  Vec2 to;

  Vec2 along() const { return to - from; }
  bool is_long() const { return length(along()) > kMergeDistance; }
  Aabb box() const { return aabb_of(at_height(from, 0), at_height(to, 0)); }
};

std::vector<LoopEdge> usable_edges(std::span<const Loop2d> loops) {
  const auto usable = [](Vec2 p) { return std::abs(p.x) <= kMaxCoordinate && std::abs(p.y) <= kMaxCoordinate; };
  std::vector<LoopEdge> edges;
  for (const Loop2d& loop : loops) {
    Loop2d points;
    std::ranges::copy_if(loop, std::back_inserter(points), usable);
    if (points.size() < 3) continue;
    for (std::size_t i = 0; i < points.size(); ++i) edges.push_back({points[i], points[(i + 1) % points.size()]});
  }
  return edges;
}

/// Adds the parameters along `edge` at which `other` touches it with an end or crosses it.
void add_cuts(const LoopEdge& edge, const LoopEdge& other, std::vector<double>& cuts) {
  const Vec2 along = edge.along();
  for (const Vec2 end : {other.from, other.to}) {
    const double t = dot(end - edge.from, along) / length_squared(along);
    if (t > 0 && t < 1 && distance(end, edge.from + along * t) <= kMergeDistance) cuts.push_back(t);
  }
  const double size = length(along);
  const double other_size = length(other.along());
  const double determinant = cross(along, other.along());
  if (std::abs(determinant) <= 1e-12 * size * other_size) return;
  const double s = cross(other.from - edge.from, other.along()) / determinant;
  const double t = cross(other.from - edge.from, along) / determinant;
  const double margin = kMergeDistance / size;
  const double other_margin = kMergeDistance / other_size;
  if (s > margin && s < 1 - margin && t > -other_margin && t < 1 + other_margin) cuts.push_back(s);
}

/// The edges of all input loops, searchable by place.
class LoopEdges {
 public:
  explicit LoopEdges(std::vector<LoopEdge> edges) : edges_(std::move(edges)) {
    std::vector<Aabb> boxes(edges_.size());
    std::ranges::transform(edges_, boxes.begin(), &LoopEdge::box);
    tree_ = BoxTree(boxes);
  }

  std::span<const LoopEdge> all() const { return edges_; }

  /// The ascending parameters, 0 and 1 among them, at which one of the edges is cut.
  std::vector<double> cuts_of(const LoopEdge& edge) const {
    std::vector<double> cuts{0, 1};
    tree_.visit_overlapping(edge.box().grown(2 * kMergeDistance), [&](std::uint32_t index) {
      if (&edges_[index] != &edge && edges_[index].is_long()) add_cuts(edge, edges_[index], cuts);
    });
    std::ranges::sort(cuts);
    return cuts;
  }

  /// Whether the loops wind around `point` at least once.
  bool cover(Vec2 point) const {
    int winding = 0;
    tree_.visit_overlapping({at_height(point, 0), {kInfinity, point.y, 0}}, [&](std::uint32_t index) {
      const auto [a, b] = edges_[index];
      if (a.y <= point.y && point.y < b.y && orientation(a, b, point) > 0) ++winding;
      if (b.y <= point.y && point.y < a.y && orientation(a, b, point) < 0) --winding;
    });
    return winding >= 1;
  }

 private:
  std::vector<LoopEdge> edges_;
  BoxTree tree_;
};

/// The distinct places at which edges end or are cut.
class Nodes {
 public:
  std::size_t size() const { return positions_.size(); }
  Vec2 operator[](NodeId node) const { return positions_[node]; }

  /// The first node near `point`, or a new one there.
  NodeId at(Vec2 point) {
    const auto cell = [](double value) { return static_cast<std::int64_t>(std::floor(value / kMergeDistance)); };
    const std::int64_t x = cell(point.x);
    const std::int64_t y = cell(point.y);
    for (const std::int64_t column : {x - 1, x, x + 1}) {
      const auto end = cells_.upper_bound({column, y + 1});
      for (auto it = cells_.lower_bound({column, y - 1}); it != end; ++it) {
        if (distance(positions_[it->second], point) <= kMergeDistance) return it->second;
      }
    }
    const auto node = static_cast<NodeId>(positions_.size());
    positions_.push_back(point);
    cells_.emplace(std::pair(x, y), node);
    return node;
  }

 private:
  std::vector<Vec2> positions_;
  std::multimap<std::pair<std::int64_t, std::int64_t>, NodeId> cells_;
};

using Piece = std::pair<NodeId, NodeId>;

/// The pieces between neighbouring cuts: each once, from its lower node, in ascending order.
std::vector<Piece> cut_into_pieces(const LoopEdges& edges, Nodes& nodes) {
  std::vector<Piece> pieces;
  for (const LoopEdge& edge : edges.all()) {
    if (!edge.is_long()) continue;
    std::optional<NodeId> last;
    for (const double t : edges.cuts_of(edge)) {
      const NodeId node = nodes.at(lerp(edge.from, edge.to, t));
      if (last && *last != node) pieces.push_back(std::minmax(*last, node));
      last = node;
    }
  }
  std::ranges::sort(pieces);
  pieces.erase(std::unique(pieces.begin(), pieces.end()), pieces.end());
  return pieces;
}

/// For each node, the nodes that the boundary leads on to with the region on its left.
using Exits = std::vector<std::vector<NodeId>>;

Exits boundary_exits(std::span<const Piece> pieces, const Nodes& nodes, const LoopEdges& edges) {
  Exits exits(nodes.size());
  for (const auto& [from, to] : pieces) {
    const Vec2 along = nodes[to] - nodes[from];
    const Vec2 middle = midpoint(nodes[from], nodes[to]);
    const Vec2 aside = left_normal(along) / length(along) * std::clamp(0.01 * length(along), 1e-9, 1e-4);
    const bool left = edges.cover(middle + aside);
    const bool right = edges.cover(middle - aside);
    if (left && !right) exits[from].push_back(to);
    if (right && !left) exits[to].push_back(from);
  }
  return exits;
}

/// Follows the boundary from the first exit of `start`, using the exits up; empty when it does not lead back. Taking
/// the sharpest left turn parts regions that touch in a corner.
Loop2d trace_loop(NodeId start, Exits& exits, const Nodes& nodes) {
  Loop2d loop;
  auto exit = exits[start].begin();
  for (NodeId from = start;;) {
    const NodeId at = *exit;
    exits[from].erase(exit);
    loop.push_back(nodes[from]);
    if (at == start) return loop;
    if (exits[at].empty()) return {};
    exit = std::ranges::max_element(exits[at], {}, [&](NodeId to) {
      return counter_clockwise_angle(nodes[from] - nodes[at], nodes[to] - nodes[at]);
    });
    from = at;
  }
}

}  // namespace

std::vector<std::vector<Vec2>> union_loops(std::span<const std::vector<Vec2>> loops) {
  std::vector<LoopEdge> usable = usable_edges(loops);
  if (usable.size() > kMaxUnionPoints) return {};
  const LoopEdges edges(std::move(usable));
  Nodes nodes;
  const std::vector<Piece> pieces = cut_into_pieces(edges, nodes);
  Exits exits = boundary_exits(pieces, nodes, edges);

  std::vector<Loop2d> boundary;
  for (NodeId start = 0; start < exits.size(); ++start) {
    while (!exits[start].empty()) {
      Loop2d loop = trace_loop(start, exits, nodes);
      if (std::abs(polygon_area_2d(loop)) > kMinLoopArea) boundary.push_back(std::move(loop));
    }
  }
  return boundary;
}

std::vector<std::vector<Vec3>> union_loops_in_plane(std::span<const std::vector<Vec3>> loops, const Plane& plane) {
  const PlaneBasis basis(plane);
  std::vector<Loop2d> flat;
  for (const auto& loop : loops) flat.push_back(basis.to_2d(loop));
  std::vector<std::vector<Vec3>> boundary;
  for (const Loop2d& loop : union_loops(flat)) boundary.push_back(basis.to_3d(loop));
  return boundary;
}

}  // namespace qm
