/*
 * Finds the regions that the edges in one plane enclose, and their holes, by walking from edge to
 * edge. At each vertex trace_loop takes the first edge clockwise from the way back, which keeps
 * the same region on its left. rings_of cuts such a walk where it meets itself, and the sign of a
 * ring's area tells an outer boundary, which is positive, from a hole. holes_of joins the holes
 * found on the walk itself with those round separate groups of edges, which island_tips supplies.
 */
#include "model/topology/planar_graph.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/topology/coplanar.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Radians. An edge closer than this to the way back counts as the way back.
constexpr double kMinTurn = 1e-12;

/// The clockwise angle from `back` to `out`, in (0, 2 pi].
double clockwise_turn(Vec2 back, Vec2 out) {
  // Counterclockwise angles are positive here. With `back` along x, an `out` along -y gives -pi/2
  // and a turn of pi/2, while one along y gives pi/2 and a turn of 3 pi/2.
  const double angle = std::atan2(cross(back, out), dot(back, out));
  const double turn = angle < 0 ? -angle : kTau - angle;
  return turn > kMinTurn ? turn : kTau;
}

// Equal x is decided by y, so vertices at different places always have an order.
bool is_left_of(Vec2 a, Vec2 b) { return std::pair(a.x, a.y) < std::pair(b.x, b.y); }

/// Makes a hole begin at its leftmost vertex, with the older of the two edges there.
void start_at_tip(Ring& ring) {
  const std::size_t tip = std::ranges::min_element(ring.points, is_left_of) - ring.points.begin();
  // Half-edge i leaves point i, so the two edges at the tip have the indices before and at it.
  // Adding the size first keeps the index from falling below zero: tip 0 of 5 gives 4.
  const std::size_t before = (tip + ring.points.size() - 1) % ring.points.size();
  const std::size_t first = ring.half_edges[before].edge < ring.half_edges[tip].edge ? before : tip;
  // Both lists turn by the same amount to stay in step.
  std::ranges::rotate(ring.half_edges, ring.half_edges.begin() + first);
  std::ranges::rotate(ring.points, ring.points.begin() + first);
}

/// A hole, with what makes it quick to search and to sort.
struct Hole {
  Ring ring;
  Aabb2 bounds;
  VertexId oldest_vertex;
};

void add_clockwise_rings(std::vector<Hole>& holes, std::vector<Ring> rings) {
  for (Ring& ring : rings) {
    // Drops counterclockwise rings, which bound a region from outside, and slivers of hardly any
    // area.
    if (!(ring.area < -kMinFaceArea)) continue;
    start_at_tip(ring);
    // The box and the oldest vertex must be read before the ring is moved away.
    const Aabb2 bounds = aabb_of(ring.points);
    const VertexId oldest = std::ranges::min(ring.half_edges, {}, &HalfEdge::from).from;
    holes.push_back({std::move(ring), bounds, oldest});
  }
}

}  // namespace

PlanarGraph::PlanarGraph(const Entities& entities, const Plane& plane)
    : entities_(entities), plane_(plane), basis_(plane) {}

bool PlanarGraph::holds(VertexId vertex) const {
  const Vertex* record = entities_.vertices.get(vertex);
  return record && lies_in_plane(record->position, plane_);
}

bool PlanarGraph::holds(const HalfEdge& half) const {
  const Edge* edge = entities_.edges.get(half.edge);
  // Also refuses a half-edge whose edge has since been given other ends.
  return edge && edge->joins(half.from, half.to) && holds(half.from) && holds(half.to);
}

Vec2 PlanarGraph::point(VertexId vertex) const { return basis_.to_2d(entities_.vertices.at(vertex).position); }

std::optional<HalfEdge> PlanarGraph::first_clockwise(VertexId vertex, Vec2 back,
                                                     std::optional<EdgeId> last_resort) const {
  const Vec2 here = point(vertex);
  std::optional<HalfEdge> best;
  double least_turn = kInfinity;
  for (const EdgeId id : entities_.vertices.at(vertex).edges) {
    const Edge* edge = entities_.edges.get(id);
    if (!edge || !holds(edge->other_end(vertex))) continue;
    const HalfEdge out{id, vertex, edge->other_end(vertex)};
    // The edge just walked gets the full turn, so the walk goes back along it only at a dead end
    // or in a tie.
    const double turn = id == last_resort ? kTau : clockwise_turn(back, point(out.to) - here);
    // Edges in the same direction tie, and the lower id wins whatever the order of the list.
    if (turn < least_turn || (best && turn == least_turn && id < best->edge)) {
      best = out;
      least_turn = turn;
    }
  }
  return best;
}

std::vector<HalfEdge> PlanarGraph::trace_loop(const HalfEdge& start) const {
  if (!holds(start)) return {};
  std::vector<HalfEdge> walk{start};
  for (;;) {
    const HalfEdge last = walk.back();
    const std::optional<HalfEdge> next = first_clockwise(last.to, point(last.from) - point(last.to), last.edge);
    // Must come before the test of the middle: in a walk of one half-edge the start is the middle,
    // and a finished loop would be thrown away.
    if (next == start) return walk;
    // Overlapping edges can lead the walk into a circuit that misses its start. Once the walk is twice as long as
    // the circuit and the way to it, it is sure to meet its own middle.
    if (!next || *next == walk[walk.size() / 2]) return {};
    walk.push_back(*next);
  }
}

std::vector<Ring> PlanarGraph::rings_of(std::span<const HalfEdge> walk) const {
  std::vector<Ring> rings;
  std::vector<HalfEdge> path;
  std::unordered_map<VertexId, std::size_t> place_in_path;
  for (const HalfEdge& half : walk) {
    place_in_path[half.from] = path.size();
    path.push_back(half);
    const auto met = place_in_path.find(half.to);
    if (met == place_in_path.end()) continue;

    // The walk 1-2, 2-3, 3-4, 4-2, 2-1 meets vertex 2 again at its fourth step. Ring 2-3-4 is cut
    // out and 1-2 stays in the path, to be closed by 2-1.
    Ring ring{.half_edges = {path.begin() + met->second, path.end()}};
    path.resize(met->second);
    for (const HalfEdge& step : ring.half_edges) {
      // Forgotten along with its step, since the stored place no longer exists in the shortened
      // path.
      place_in_path.erase(step.from);
      ring.points.push_back(point(step.from));
    }
    ring.area = polygon_area_2d(ring.points);
    // Two points are an edge walked there and back, which encloses nothing.
    if (ring.points.size() >= 3) rings.push_back(std::move(ring));
  }
  return rings;
}

std::vector<VertexId> PlanarGraph::island_tips(const Ring& outer, std::span<const HalfEdge> walk) const {
  Aabb box;
  for (const HalfEdge& half : outer.half_edges) box.add(entities_.vertices.at(half.from).position);
  const std::vector<VertexId> near = vertices_near_box(entities_, box, kLooseTolerance);

  // A group that leaves the box or reaches the walk is no island of this region.
  std::vector<bool> is_seen(near.size());
  std::unordered_set<VertexId> on_walk;
  for (const HalfEdge& half : walk) on_walk.insert(half.from);

  std::vector<VertexId> tips;
  for (std::size_t seed = 0; seed < near.size(); ++seed) {
    if (is_seen[seed] || on_walk.contains(near[seed]) || !holds(near[seed])) continue;
    is_seen[seed] = true;
    bool is_island = true;
    std::vector<VertexId> group{near[seed]};
    // Goes by index because the group grows while it is walked.
    for (std::size_t next = 0; next < group.size(); ++next) {
      const VertexId vertex = group[next];
      for (const EdgeId id : entities_.vertices.at(vertex).edges) {
        const Edge* edge = entities_.edges.get(id);
        if (!edge || !holds(edge->other_end(vertex))) continue;
        const VertexId neighbour = edge->other_end(vertex);
        // The binary search needs `near` in ascending order of id.
        const auto place = std::ranges::lower_bound(near, neighbour);
        if (place == near.end() || *place != neighbour || on_walk.contains(neighbour)) {
          // The search goes on, so that the whole group is marked as seen. Otherwise what is left
          // of it could start again as a seed and pass for an island.
          is_island = false;
        } else if (!is_seen[place - near.begin()]) {
          is_seen[place - near.begin()] = true;
          group.push_back(neighbour);
        }
      }
    }
    if (is_island) tips.push_back(std::ranges::min(group, is_left_of, [&](VertexId id) { return point(id); }));
  }
  std::ranges::stable_sort(tips, is_left_of, [&](VertexId id) { return point(id); });
  return tips;
}

std::vector<Ring> PlanarGraph::holes_of(const Ring& outer, std::span<const HalfEdge> walk) const {
  std::vector<Hole> holes;
  add_clockwise_rings(holes, rings_of(walk));

  // From left to right, an island comes before the islands within it, which are no holes of this region.
  for (const VertexId tip : island_tips(outer, walk)) {
    const Vec2 at = point(tip);
    const auto encloses_tip = [&](const Hole& hole) {
      return hole.bounds.contains(at) && ring_contains(hole.ring.points, at);
    };
    // An island inside a hole already found belongs to another region. The box is tried before the
    // ring to save time.
    if (!ring_contains(outer.points, at) || std::ranges::any_of(holes, encloses_tip)) continue;
    // No part of the island lies left of its tip, so the first edge clockwise from due left is on
    // its outer shore. A vertex without edges has none.
    if (const std::optional<HalfEdge> shore = first_clockwise(tip, {-1, 0}, std::nullopt)) {
      add_clockwise_rings(holes, rings_of(trace_loop(*shore)));
    }
  }

  // Orders the holes by the age of their vertices rather than by where they were found.
  std::ranges::stable_sort(holes, {}, &Hole::oldest_vertex);
  std::vector<Ring> rings;
  for (Hole& hole : holes) rings.push_back(std::move(hole.ring));
  return rings;
}

}  // namespace qm
