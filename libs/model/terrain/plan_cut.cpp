#include "model/terrain/plan_cut.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <optional>
#include <utility>
#include <variant>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/edit/edges.h"
#include "model/terrain/plan_rings.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Inches. How far beside a hole's side the part around it is sought: far less than the tolerance, within which no
/// other side comes.
constexpr double kHoleProbe = 1e-6;

/// Inches. Where two sides of a face pass nearer than this to each other in plan, the face there is one line of the
/// ground.
constexpr double kNeedleWidth = 1e-4;

/// A point of a cut: a vertex that is there, or the index of a new point.
using Node = std::variant<VertexId, std::uint32_t>;

/// A corner of a face's loop, with the edge that leads on to the next corner.
struct Corner {
  VertexId vertex;
  EdgeId edge;
  Vec2 at;
};

/// A point where a cut starts, ends, turns or crosses another: a node once the points on the sides are settled.
struct Slot {
  std::optional<Node> node;
  /// For a point on a side: its place along the side's edge, in plan, from the edge's first vertex.
  double along = 0;
  Vec2 at;
};

/// One part of a cut face: its outline and holes, counter-clockwise and clockwise in plan.
struct Part {
  std::vector<Node> outer;
  std::vector<std::vector<Node>> holes;
};

/// A face with the cuts across it.
struct FaceCut {
  FaceId id;
  Plane plane;
  FaceAttrs attrs;
  std::vector<std::vector<Corner>> rings;
  std::vector<std::array<std::size_t, 2>> cuts;
  std::vector<Part> parts;
};

struct Chord {
  Vec2 a;
  Vec2 b;
};

/// Where the chords cross inside both, as the places along each.
std::optional<std::pair<double, double>> crossing(const Chord& p, const Chord& q) {
  const Vec2 d = p.b - p.a;
  const Vec2 e = q.b - q.a;
  const double det = cross(d, e);
  if (!(std::abs(det) > 1e-12 * length(d) * length(e))) return std::nullopt;
  const Vec2 w = q.a - p.a;
  const double t = cross(w, e) / det;
  const double u = cross(w, d) / det;
  if (!(t > 0 && t < 1 && u > 0 && u < 1)) return std::nullopt;
  return std::pair{t, u};
}

/// The place of the point's projection along the segment, 0 to 1; 0 for a segment without length.
double place_along(Vec2 point, Vec2 a, Vec2 b) {
  const Vec2 d = b - a;
  const double squared = dot(d, d);
  return squared > 0 ? clamp01(dot(point - a, d) / squared) : 0;
}

/// The stretches of the line that lie over the face, outer ring first. Where the line runs within the tolerance
/// beside the face's outline, as along a rim, what lies outside it is left out, so that every stretch ends on the
/// outline or inside.
std::vector<Chord> chords_over(std::span<const PlanRing> rings, const Chord& line) {
  std::vector<Chord> chords;
  const auto at = [&](double t) { return line.a + (line.b - line.a) * t; };
  const auto inside = [&](Vec2 p) {
    return ring_contains(rings.front(), p) &&
           std::ranges::none_of(rings.subspan(1), [&](const PlanRing& hole) { return ring_contains(hole, p); });
  };
  for (const auto& [t0, t1] : clip_segment_to_polygon(rings.front(), rings.subspan(1), line.a, line.b)) {
    std::vector<double> places{t0, t1};
    for (const PlanRing& ring : rings) {
      for (std::size_t k = 0; k < ring.size(); ++k) {
        const auto place = crossing(line, {ring[k], ring[(k + 1) % ring.size()]});
        if (place && place->first > t0 && place->first < t1) places.push_back(place->first);
      }
    }
    std::ranges::sort(places);
    for (std::size_t k = 1; k < places.size(); ++k) {
      if (inside(at((places[k - 1] + places[k]) / 2))) chords.push_back({at(places[k - 1]), at(places[k])});
    }
  }
  return chords;
}

/// The faces of the plan graph of one cut face: its outline, the sides of its holes and the cuts, which may end
/// loose, cross or close loops of their own.
class FaceGraph {
 public:
  std::uint32_t node(const Node& node, Vec2 at) {
    const auto [found, added] = index_.try_emplace(node, static_cast<std::uint32_t>(nodes_.size()));
    if (added) {
      nodes_.push_back(node);
      at_.push_back(at);
      edges_at_.emplace_back();
    }
    return found->second;
  }

  bool has_node(const Node& node) const { return index_.contains(node); }

  /// Adds the side unless one joins the two nodes already. For a side of the face's own loops, `inside_forward` says
  /// whether the face lies to its left from `a` to `b`.
  bool add(std::uint32_t a, std::uint32_t b, bool is_ring, bool inside_forward = true) {
    if (a == b || joined_.contains(std::minmax(a, b))) return false;
    joined_.insert({std::minmax(a, b), edges_.size()});
    edges_.push_back({{a, b}, is_ring, inside_forward, true});
    edges_at_[a].push_back(edges_.size() - 1);
    edges_at_[b].push_back(edges_.size() - 1);
    return true;
  }

  /// The parts of the face, or none when the cuts divide nothing; an empty list when they cannot be made out.
  std::optional<std::vector<Part>> parts() {
    std::vector<std::vector<std::size_t>> cycles;
    std::vector<std::size_t> cycle_of;
    for (bool changed = true; changed;) {
      prune_loose_ends();
      if (std::ranges::none_of(edges_, [](const GraphEdge& e) { return e.alive && !e.is_ring; })) return std::nullopt;
      trace(cycles, cycle_of);
      // A cut with the same part on both sides joins two loops, or leads into a part and ends there.
      changed = false;
      for (std::size_t e = 0; e < edges_.size(); ++e) {
        if (edges_[e].alive && !edges_[e].is_ring && cycle_of[2 * e] == cycle_of[2 * e + 1]) {
          edges_[e].alive = false;
          changed = true;
        }
      }
    }

    std::vector<Part> parts;
    std::vector<std::vector<Vec2>> outlines;
    std::vector<double> areas;
    std::vector<std::vector<Node>> holes;
    std::vector<Vec2> hole_points;
    double covered = 0;
    for (const std::vector<std::size_t>& cycle : cycles) {
      if (std::ranges::any_of(cycle, [&](std::size_t half) { return is_outside(half); })) continue;
      std::vector<Node> loop;
      std::vector<Vec2> points;
      for (const std::size_t half : cycle) {
        loop.push_back(nodes_[from(half)]);
        points.push_back(at_[from(half)]);
      }
      const double area = polygon_area_2d(points);
      covered += area;
      if (area > 0) {
        parts.push_back({std::move(loop), {}});
        outlines.push_back(std::move(points));
        areas.push_back(area);
      } else {
        // The part around a hole lies to the left of its sides; the hole's own part, bounded by the same sides, lies
        // to the right.
        const Vec2 a = at_[from(cycle.front())];
        const Vec2 b = at_[to(cycle.front())];
        const Vec2 left = Vec2{a.y - b.y, b.x - a.x} / length(b - a);
        hole_points.push_back((a + b) / 2 + left * kHoleProbe);
        holes.push_back(std::move(loop));
      }
    }
    if (!(std::abs(covered - face_area_) <= 1e-6 * face_area_ + 1e-9)) return std::vector<Part>{};
    for (std::size_t h = 0; h < holes.size(); ++h) {
      std::optional<std::size_t> around;
      for (std::size_t p = 0; p < parts.size(); ++p) {
        if (ring_contains(outlines[p], hole_points[h]) && (!around || areas[p] < areas[*around])) around = p;
      }
      if (!around) return std::vector<Part>{};
      parts[*around].holes.push_back(std::move(holes[h]));
    }
    return parts;
  }

  void set_face_area(double area) { face_area_ = area; }

 private:
  struct GraphEdge {
    std::array<std::uint32_t, 2> ends;
    bool is_ring = false;
    /// For a side of the face's own loops: whether the face lies to the left of it from its first end to its second.
    bool inside_forward = true;
    bool alive = true;
  };

  // Half-edge 2e runs from the first end of edge e to its second, 2e + 1 back.
  std::uint32_t from(std::size_t half) const { return edges_[half / 2].ends[half % 2]; }
  std::uint32_t to(std::size_t half) const { return edges_[half / 2].ends[1 - half % 2]; }

  bool is_outside(std::size_t half) const {
    const GraphEdge& edge = edges_[half / 2];
    return edge.is_ring && (half % 2 == 0) != edge.inside_forward;
  }

  std::size_t degree(std::uint32_t node) const {
    return std::ranges::count_if(edges_at_[node], [&](std::size_t e) { return edges_[e].alive; });
  }

  /// Drops the cuts that lead to a point where nothing goes on.
  void prune_loose_ends() {
    std::vector<std::uint32_t> ends;
    for (std::uint32_t n = 0; n < nodes_.size(); ++n) {
      if (degree(n) == 1) ends.push_back(n);
    }
    while (!ends.empty()) {
      const std::uint32_t n = ends.back();
      ends.pop_back();
      for (const std::size_t e : edges_at_[n]) {
        if (!edges_[e].alive || edges_[e].is_ring) continue;
        edges_[e].alive = false;
        const std::uint32_t other = edges_[e].ends[0] == n ? edges_[e].ends[1] : edges_[e].ends[0];
        if (degree(other) == 1) ends.push_back(other);
      }
    }
  }

  /// Walks every loop with its part on the left: at each node it turns into the next side clockwise from the one it
  /// came along.
  void trace(std::vector<std::vector<std::size_t>>& cycles, std::vector<std::size_t>& cycle_of) const {
    std::vector<std::vector<std::size_t>> leaving(nodes_.size());
    for (std::size_t e = 0; e < edges_.size(); ++e) {
      if (!edges_[e].alive) continue;
      leaving[edges_[e].ends[0]].push_back(2 * e);
      leaving[edges_[e].ends[1]].push_back(2 * e + 1);
    }
    const auto angle = [&](std::size_t half) {
      const Vec2 d = at_[to(half)] - at_[from(half)];
      return std::atan2(d.y, d.x);
    };
    for (auto& halves : leaving) std::ranges::sort(halves, {}, angle);
    cycles.clear();
    cycle_of.assign(2 * edges_.size(), kNone);
    for (std::size_t start = 0; start < 2 * edges_.size(); ++start) {
      if (!edges_[start / 2].alive || cycle_of[start] != kNone) continue;
      std::vector<std::size_t>& cycle = cycles.emplace_back();
      for (std::size_t half = start; cycle_of[half] == kNone;) {
        cycle_of[half] = cycles.size() - 1;
        cycle.push_back(half);
        const std::vector<std::size_t>& around = leaving[to(half)];
        const std::size_t back = half ^ 1;
        const std::size_t k = std::ranges::find(around, back) - around.begin();
        half = around[(k + around.size() - 1) % around.size()];
      }
    }
  }

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  std::vector<Node> nodes_;
  std::vector<Vec2> at_;
  std::map<Node, std::uint32_t> index_;
  std::vector<GraphEdge> edges_;
  std::vector<std::vector<std::size_t>> edges_at_;
  std::map<std::pair<std::uint32_t, std::uint32_t>, std::size_t> joined_;
  double face_area_ = 0;
};

class PlanCut {
 public:
  explicit PlanCut(Entities& entities) : entities_(entities) {}

  ModelResult<std::vector<EdgeId>> run(std::span<const Segment> pieces) && {
    for (const auto& [id, on_face] : pieces_by_face(pieces)) plan_face(id, pieces, on_face);
    settle_sides();
    pinch_needles();
    for (FaceCut& face : faces_) QM_TRY(divide(face));
    const std::uint64_t last_old = entities_.next_id;
    QM_TRY(split_sides());
    for (const FaceCut& face : faces_) QM_TRY(rebuild(face));
    std::vector<EdgeId> made;
    for (const auto& [id, edge] : entities_.edges.from(EdgeId{last_old + 1})) made.push_back(id);
    return made;
  }

 private:
  /// For each non-vertical face, the pieces that lie in its plane over it.
  std::map<FaceId, std::vector<std::size_t>> pieces_by_face(std::span<const Segment> pieces) const {
    std::map<FaceId, std::vector<std::size_t>> found;
    for (std::size_t i = 0; i < pieces.size(); ++i) {
      const Segment& piece = pieces[i];
      const Vec3 middle = midpoint(piece.a, piece.b);
      const Aabb column{{std::min(piece.a.x, piece.b.x), std::min(piece.a.y, piece.b.y), -kMaxCoordinate},
                        {std::max(piece.a.x, piece.b.x), std::max(piece.a.y, piece.b.y), kMaxCoordinate}};
      for (const FaceId id : index_query_box(entities_, column, kTolerance)) {
        const Plane& plane = entities_.faces.at(id).plane;
        if (stands_upright(plane) || !(std::abs(dot(plane.normal, middle) + plane.d) <= kTolerance)) continue;
        found[id].push_back(i);
      }
    }
    return found;
  }

  FaceCut face_cut(FaceId id) const {
    const Face& face = entities_.faces.at(id);
    FaceCut cut{id, face.plane, face.attrs, {}, {}, {}};
    for_each_loop(face, [&](const Loop& loop) {
      std::vector<Corner>& ring = cut.rings.emplace_back();
      for (const EdgeUse& use : loop) {
        const VertexId vertex = use.start(entities_.edges.at(use.edge));
        ring.push_back({vertex, use.edge, entities_.vertices.at(vertex).position.xy()});
      }
    });
    return cut;
  }

  void plan_face(FaceId id, std::span<const Segment> pieces, std::span<const std::size_t> on_face) {
    FaceCut cut = face_cut(id);
    std::vector<PlanRing> plans;
    for (const std::vector<Corner>& ring : cut.rings) {
      PlanRing& plan = plans.emplace_back();
      for (const Corner& corner : ring) plan.push_back(corner.at);
    }

    std::vector<Chord> chords;
    for (const std::size_t i : on_face) {
      for (const Chord& chord : chords_over(plans, {pieces[i].a.xy(), pieces[i].b.xy()})) chords.push_back(chord);
    }
    if (chords.empty()) return;

    std::vector<std::vector<std::pair<double, std::size_t>>> stops(chords.size());
    for (std::size_t i = 0; i < chords.size(); ++i) {
      stops[i].emplace_back(0, snap(cut, chords[i].a));
      stops[i].emplace_back(1, snap(cut, chords[i].b));
      for (const std::vector<Corner>& ring : cut.rings) {
        for (const Corner& corner : ring) {
          const double t = place_along(corner.at, chords[i].a, chords[i].b);
          const Vec2 near = chords[i].a + (chords[i].b - chords[i].a) * t;
          if (t > 0 && t < 1 && distance(near, corner.at) <= kTolerance) stops[i].emplace_back(t, vertex_slot(corner));
        }
      }
      for (std::size_t j = 0; j < i; ++j) {
        if (const auto place = crossing(chords[i], chords[j])) {
          const std::size_t slot = snap(cut, chords[i].a + (chords[i].b - chords[i].a) * place->first);
          stops[i].emplace_back(place->first, slot);
          stops[j].emplace_back(place->second, slot);
        }
      }
    }
    for (auto& along : stops) {
      std::ranges::stable_sort(along, {}, &std::pair<double, std::size_t>::first);
      for (std::size_t k = 1; k < along.size(); ++k) cut.cuts.push_back({along[k - 1].second, along[k].second});
    }
    faces_.push_back(std::move(cut));
  }

  std::size_t vertex_slot(const Corner& corner) {
    const auto [found, added] = vertex_slots_.try_emplace(corner.vertex, slots_.size());
    if (added) slots_.push_back({Node{corner.vertex}, 0, corner.at});
    return found->second;
  }

  /// The slot of a point of a cut: the face's corner within the tolerance in plan, else a point on its side within
  /// it, else a point inside the face, shared with others of the face within the tolerance.
  std::size_t snap(const FaceCut& face, Vec2 point) {
    const Corner* nearest = nullptr;
    double best = kTolerance;
    for (const auto& ring : face.rings) {
      for (const Corner& corner : ring) {
        if (const double d = distance(point, corner.at); d <= best) {
          best = d;
          nearest = &corner;
        }
      }
    }
    if (nearest) return vertex_slot(*nearest);

    std::optional<EdgeId> side;
    best = kTolerance;
    for (const auto& ring : face.rings) {
      for (std::size_t k = 0; k < ring.size(); ++k) {
        if (const double d = point_segment_distance_2d(point, ring[k].at, ring[(k + 1) % ring.size()].at); d <= best) {
          best = d;
          side = ring[k].edge;
        }
      }
    }
    if (side) {
      const Edge& edge = entities_.edges.at(*side);
      const Vec2 a = entities_.vertices.at(edge.v[0]).position.xy();
      const Vec2 b = entities_.vertices.at(edge.v[1]).position.xy();
      const double along = place_along(point, a, b);
      side_requests_[*side].push_back(slots_.size());
      slots_.push_back({std::nullopt, along, a + (b - a) * along});
      return slots_.size() - 1;
    }

    for (const std::size_t slot : inner_slots_[face.id]) {
      if (distance(slots_[slot].at, point) <= kTolerance) return slot;
    }
    points_.push_back(at_height(point, plane_height_at(face.plane, point)));
    inner_slots_[face.id].push_back(slots_.size());
    slots_.push_back({Node{static_cast<std::uint32_t>(points_.size() - 1)}, 0, point});
    return slots_.size() - 1;
  }

  /// Gathers the points asked of each side that lie within the tolerance of each other into one, which is the side's
  /// end where it lies that near to it.
  void settle_sides() {
    std::vector<std::uint32_t> on_sides;
    // A point within the tolerance of another point, new or there, is that point. Where it lies on no side of the
    // face whose cut ends there, the cut ends loose and goes: a line does not cross a sliver narrower than that.
    const auto one_near = [&](const Vec3& p) -> std::optional<Node> {
      for (const std::uint32_t other : on_sides) {
        if (distance(points_[other], p) <= kTolerance) return Node{other};
      }
      for (const VertexId vertex : vertices_near_box(entities_, Aabb{p, p}, kTolerance)) {
        if (distance(entities_.vertices.at(vertex).position, p) <= kTolerance) return Node{vertex};
      }
      return std::nullopt;
    };
    for (auto& [id, requests] : side_requests_) {
      const Edge& edge = entities_.edges.at(id);
      const Vec3 a = entities_.vertices.at(edge.v[0]).position;
      const Vec3 b = entities_.vertices.at(edge.v[1]).position;
      std::ranges::stable_sort(requests, {}, [&](std::size_t slot) { return slots_[slot].along; });
      std::vector<std::pair<double, std::uint32_t>>& made = side_points_[id];
      for (std::size_t k = 0; k < requests.size();) {
        const Slot& first = slots_[requests[k]];
        const Vec3 p = a + (b - a) * first.along;
        Node node = static_cast<std::uint32_t>(points_.size());
        if (distance(p.xy(), a.xy()) <= kTolerance) {
          node = edge.v[0];
        } else if (distance(p.xy(), b.xy()) <= kTolerance) {
          node = edge.v[1];
        } else if (const std::optional<Node> near = one_near(p)) {
          node = *near;
        } else {
          points_.push_back(p);
          on_sides.push_back(std::get<std::uint32_t>(node));
          made.emplace_back(first.along, std::get<std::uint32_t>(node));
        }
        const Vec2 at = std::holds_alternative<VertexId>(node)
                            ? entities_.vertices.at(std::get<VertexId>(node)).position.xy()
                            : points_[std::get<std::uint32_t>(node)].xy();
        for (; k < requests.size() && distance(slots_[requests[k]].at, first.at) <= kTolerance; ++k) {
          slots_[requests[k]].node = node;
          slots_[requests[k]].at = at;
        }
      }
    }
  }

  /// Makes each new point also split every other side of the faces along its own side that passes within a needle's
  /// width of it in plan, and within the tolerance in space. At the tip of a needle both sides run that near: as one
  /// point of the ground, the point pinches the tip off.
  void pinch_needles() {
    std::vector<std::pair<EdgeId, std::uint32_t>> work;
    for (const auto& [id, along] : side_points_) {
      for (const auto& [place, point] : along) work.emplace_back(id, point);
    }
    while (!work.empty()) {
      const auto [id, point] = work.back();
      work.pop_back();
      const Vec2 p = points_[point].xy();
      for (const FaceId face_id : entities_.edges.at(id).faces) {
        const Face& face = entities_.faces.at(face_id);
        if (stands_upright(face.plane)) continue;
        for_each_use(face, [&](const EdgeUse& use) {
          if (use.edge == id) return;
          const Edge& other = entities_.edges.at(use.edge);
          const Vec3& a = entities_.vertices.at(other.v[0]).position;
          const Vec3& b = entities_.vertices.at(other.v[1]).position;
          if (distance(p, a.xy()) <= kTolerance || distance(p, b.xy()) <= kTolerance ||
              point_segment_distance_2d(p, a.xy(), b.xy()) > kNeedleWidth ||
              point_segment_distance(points_[point], a, b) > kTolerance) {
            return;
          }
          std::vector<std::pair<double, std::uint32_t>>& along = side_points_[use.edge];
          const double place = place_along(p, a.xy(), b.xy());
          const double side_length = distance(a.xy(), b.xy());
          if (std::ranges::any_of(
                  along, [&](const auto& made) { return std::abs(made.first - place) * side_length <= kTolerance; })) {
            return;
          }
          along.emplace_back(place, point);
          std::ranges::stable_sort(along, {}, &std::pair<double, std::uint32_t>::first);
          work.emplace_back(use.edge, point);
        });
      }
    }
  }

  /// The nodes along a face's loop, from each corner over the points made on the side that leads on from it.
  std::vector<std::pair<Node, Vec2>> ring_nodes(const std::vector<Corner>& ring) const {
    std::vector<std::pair<Node, Vec2>> nodes;
    for (const Corner& corner : ring) {
      nodes.emplace_back(corner.vertex, corner.at);
      const auto made = side_points_.find(corner.edge);
      if (made == side_points_.end()) continue;
      std::vector<std::pair<double, std::uint32_t>> along = made->second;
      if (entities_.edges.at(corner.edge).v[0] != corner.vertex) std::ranges::reverse(along);
      for (const auto& [place, point] : along) nodes.emplace_back(point, points_[point].xy());
    }
    return nodes;
  }

  ModelResult<> divide(FaceCut& face) {
    FaceGraph graph;
    double area = 0;
    for (std::size_t r = 0; r < face.rings.size(); ++r) {
      const std::vector<std::pair<Node, Vec2>> nodes = ring_nodes(face.rings[r]);
      std::vector<Vec2> points;
      for (const auto& [node, at] : nodes) points.push_back(at);
      const double signed_area = polygon_area_2d(points);
      area += r == 0 ? std::abs(signed_area) : -std::abs(signed_area);
      // The face lies left of its outline run counter-clockwise, and left of a hole run clockwise.
      const bool inside_forward = (signed_area > 0) == (r == 0);
      for (std::size_t k = 0; k < nodes.size(); ++k) {
        const auto& [node, at] = nodes[k];
        const auto& [next, next_at] = nodes[(k + 1) % nodes.size()];
        // A face that uses a side twice is left whole.
        if (!graph.add(graph.node(node, at), graph.node(next, next_at), true, inside_forward)) return {};
      }
    }
    graph.set_face_area(area);
    for (const auto& [from, to] : face.cuts) {
      const Slot& a = slots_[from];
      const Slot& b = slots_[to];
      if (*a.node == *b.node) continue;
      // A cut between two points of the face's loops that runs along them is one of its sides.
      if (graph.has_node(*a.node) && graph.has_node(*b.node) && near_rings(face, (a.at + b.at) / 2)) continue;
      graph.add(graph.node(*a.node, a.at), graph.node(*b.node, b.at), false);
    }
    std::optional<std::vector<Part>> parts = graph.parts();
    if (!parts) return {};
    if (parts->empty()) return fail(ModelError::degenerate("the lines cannot be laid onto the terrain"));
    face.parts = std::move(*parts);
    return {};
  }

  bool near_rings(const FaceCut& face, Vec2 point) const {
    return std::ranges::any_of(face.rings, [&](const std::vector<Corner>& ring) {
      for (std::size_t k = 0; k < ring.size(); ++k) {
        if (point_segment_distance_2d(point, ring[k].at, ring[(k + 1) % ring.size()].at) <= kTolerance) return true;
      }
      return false;
    });
  }

  ModelResult<VertexId> vertex_of(const Node& node) {
    if (const VertexId* vertex = std::get_if<VertexId>(&node)) return *vertex;
    const std::uint32_t point = std::get<std::uint32_t>(node);
    if (const auto made = made_.find(point); made != made_.end()) return made->second;
    QM_TRY(require_room(entities_));
    return made_[point] = insert_vertex(entities_, points_[point]);
  }

  /// Splits each side at the points made on it, in order from its first vertex; the faces along it, of the terrain
  /// or not, are led over the pieces, and lose the tip of a needle that a point pinches off.
  ModelResult<> split_sides() {
    std::vector<EdgeSplit> splits;
    for (const auto& [id, along] : side_points_) {
      EdgeSplit& split = splits.emplace_back(id);
      for (const auto& [place, point] : along) split.vertices.push_back(QM_TRY(vertex_of(Node{point})));
    }
    return split_edges_at(entities_, splits);
  }

  ModelResult<Loop> loop_of(std::span<const Node> nodes, bool reversed) {
    std::vector<VertexId> vertices;
    for (const Node& node : nodes) vertices.push_back(QM_TRY(vertex_of(node)));
    if (reversed) std::ranges::reverse(vertices);
    Loop loop;
    for (std::size_t k = 0; k < vertices.size(); ++k) {
      const VertexId a = vertices[k];
      const VertexId b = vertices[(k + 1) % vertices.size()];
      if (const std::optional<EdgeId> edge = edge_between(entities_, a, b)) {
        loop.push_back(use_from(entities_, *edge, a));
      } else {
        loop.push_back({QM_TRY(add_edge_between(entities_, a, b)), false});
      }
    }
    return loop;
  }

  ModelResult<> rebuild(const FaceCut& face) {
    if (face.parts.empty()) return {};
    remove_face(entities_, face.id);
    // A face that looks down runs the other way round in plan.
    const bool reversed = face.plane.normal.z < 0;
    for (const Part& part : face.parts) {
      Loop outer = QM_TRY(loop_of(part.outer, reversed));
      std::vector<Loop> holes;
      for (const auto& hole : part.holes) holes.push_back(QM_TRY(loop_of(hole, reversed)));
      insert_face(entities_, std::move(outer), std::move(holes), face.plane, face.attrs);
    }
    return {};
  }

  Entities& entities_;
  std::vector<FaceCut> faces_;
  std::vector<Slot> slots_;
  std::map<VertexId, std::size_t> vertex_slots_;
  std::map<FaceId, std::vector<std::size_t>> inner_slots_;
  std::map<EdgeId, std::vector<std::size_t>> side_requests_;
  /// The new points on each side, from its first vertex on.
  std::map<EdgeId, std::vector<std::pair<double, std::uint32_t>>> side_points_;
  std::vector<Vec3> points_;
  std::map<std::uint32_t, VertexId> made_;
};

}  // namespace

ModelResult<std::vector<EdgeId>> cut_faces_in_plan(Entities& entities, std::span<const Segment> pieces) {
  return PlanCut(entities).run(pieces);
}

}  // namespace qm
