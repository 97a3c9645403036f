#include "model/topology/close_faces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <unordered_map>
#include <unordered_set>

#include "geom/polygon.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/topology/box_index.h"
#include "model/topology/coplanar.h"
#include "model/topology/planar_graph.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// Square inches. Two edges whose parallelogram is smaller than this are in line and span no plane.
constexpr double kMinSpannedArea = 1e-6;

/// Inches. An edge whose middle lies deeper than this in a face cuts across it.
constexpr double kMinCutDepth = 1e-9;

/// Inches. A piece of a split face that is narrower than this may not be recognised as one.
constexpr double kMaxSliverWidth = 0.01;

/// The unit normals of matching planes are less than this apart.
constexpr double kMaxNormalGap = 0.015;

/// A canonical plane with the new edges that lie in it.
struct PlaneOfEdges {
  Plane plane;
  std::vector<EdgeId> edges;
};

/// Collects the planes in which new edges could close a loop: those of the faces and the edges that they touch.
class PlaneFinder {
 public:
  explicit PlaneFinder(const Entities& entities) : entities_(entities) {}

  std::vector<PlaneOfEdges> find(std::span<const EdgeId> new_edges) && {
    // The planes of faces come first, because they are more exact than one that two short edges span.
    for (const EdgeId id : new_edges) {
      for (const FaceId face : faces_holding(id)) add(plane_of_face(face, ends_of(id)), id);
    }
    for_each_neighbour(new_edges, [&](EdgeId id, const Segment& ends, const Edge& neighbour, const Vec3& far) {
      const Vec3 normal = cross(ends.b - ends.a, far - ends.a);
      if (face_holding(neighbour, ends) || !(length(normal) >= kMinSpannedArea)) return;
      // Two edges that faces already hold on both sides close no new loop together; where they are in line, as the
      // pieces of a split edge are with the edges beyond, the plane they span runs along the whole line.
      if (entities_.edges.at(id).faces.size() >= 2 && neighbour.faces.size() >= 2) return;
      if (const std::optional<FaceId> face = face_under(ends, far)) return add(plane_of_face(*face, ends), id);
      const std::optional<Plane> spanned = plane_from_point_normal(ends.a, normal);
      if (spanned) add(place_of(*spanned, ends, [&](const Plane& known) { return lies_in_plane(far, known); }), id);
    });
    return std::move(planes_);
  }

 private:
  /// Calls `visit` for each new edge with each other edge at its ends, and the position of that edge's far end.
  template <class Visit>
  void for_each_neighbour(std::span<const EdgeId> new_edges, Visit visit) const {
    for (const EdgeId id : new_edges) {
      const Segment ends = edge_points(entities_, id).value();
      for (const VertexId end : entities_.edges.at(id).v) {
        for (const EdgeId other : entities_.vertices.at(end).edges) {
          const Edge& neighbour = entities_.edges.at(other);
          if (other != id) visit(id, ends, neighbour, entities_.vertices.at(neighbour.other_end(end)).position);
        }
      }
    }
  }

  Segment ends_of(EdgeId id) const { return edge_points(entities_, id).value(); }

  /// The faces at the edge's ends in whose planes it lies. A short edge lies within the tolerance of every face around
  /// its ends, and of faces that lean a little against each other no plane stands for all, so where some of them hold
  /// its middle, only those are the ones it can cut. Else the first one is, for a loop beside it.
  std::vector<FaceId> faces_holding(EdgeId id) const {
    const Segment ends = ends_of(id);
    std::vector<FaceId> holding;
    for (const VertexId end : entities_.edges.at(id).v) {
      for (const EdgeId other : entities_.vertices.at(end).edges) {
        if (other == id) continue;
        for (const FaceId face : entities_.edges.at(other).faces) {
          if (holds(entities_.faces.at(face).plane, ends) && std::ranges::find(holding, face) == holding.end()) {
            holding.push_back(face);
          }
        }
      }
    }
    if (holding.size() < 2) return holding;
    const Vec3 middle = midpoint(ends.a, ends.b);
    std::vector<FaceId> under;
    for (const FaceId candidate : holding) {
      const Face& face = entities_.faces.at(candidate);
      const FacePoints points = face_points(entities_, face);
      if (point_in_polygon(middle, face.plane, points.outer, points.holes, kTolerance) != PointInPolygon::Outside) {
        under.push_back(candidate);
      }
    }
    if (under.empty()) under.push_back(holding.front());
    return under;
  }

  static bool holds(const Plane& plane, const Segment& ends) {
    return lies_in_plane(ends.a, plane) && lies_in_plane(ends.b, plane);
  }

  /// The first face of `edge` in whose plane the segment lies.
  std::optional<FaceId> face_holding(const Edge& edge, const Segment& ends) const {
    for (const FaceId face : edge.faces) {
      if (holds(entities_.faces.at(face).plane, ends)) return face;
    }
    return std::nullopt;
  }

  /// A face around the middle of the edge whose plane holds the edge and `far`. Rounded points drawn on a face span a
  /// plane that misses its corners, and often the rest of their own loop.
  std::optional<FaceId> face_under(const Segment& ends, const Vec3& far) const {
    return first_face_near(entities_, midpoint(ends.a, ends.b),
                           [&](const Face& face) { return holds(face.plane, ends) && lies_in_plane(far, face.plane); });
  }

  std::size_t plane_of_face(FaceId id, const Segment& ends) {
    const auto known = face_places_.find(id);
    if (known != face_places_.end() && holds(planes_[known->second].plane, ends)) return known->second;
    const Face& face = entities_.faces.at(id);
    const auto holds_face = [&](const Plane& plane) { return face_lies_in_plane(entities_, face, plane); };
    return face_places_[id] = place_of(face.plane, ends, holds_face);
  }

  /// The place of the first known plane that can stand for `plane`; if none can, `plane` becomes known.
  template <class HoldsRest>
  std::size_t place_of(const Plane& plane, const Segment& ends, HoldsRest holds_rest) {
    for (const std::size_t place : places_like(plane)) {
      const Plane& known = planes_[place].plane;
      if (holds(known, ends) && planes_match(known, plane) && holds_rest(known)) return place;
    }
    const Vec3 mark = mark_of(plane);
    marks_.insert({planes_.size(), {mark, mark}});
    planes_.push_back({canonical_plane(plane), {}});
    return planes_.size() - 1;
  }

  /// A point that lies near that of every matching plane, or near its opposite.
  static Vec3 mark_of(const Plane& plane) { return plane.normal * (std::abs(plane.d) + 1); }

  /// The places of the known planes that may match `plane`, ascending.
  std::vector<std::uint64_t> places_like(const Plane& plane) const {
    const Vec3 mark = mark_of(plane);
    const double reach = kMaxNormalGap * length(mark) + kLooseTolerance;
    std::vector<std::uint64_t> places = marks_.find_overlapping(Aabb{mark, mark}.grown(reach));
    append_ids(places, marks_.find_overlapping(Aabb{-mark, -mark}.grown(reach)));
    return sorted_unique(std::move(places));
  }

  void add(std::size_t place, EdgeId edge) {
    std::vector<EdgeId>& edges = planes_[place].edges;
    if (edges.empty() || edges.back() != edge) edges.push_back(edge);
  }

  const Entities& entities_;
  std::vector<PlaneOfEdges> planes_;
  BoxIndex marks_;
  std::unordered_map<FaceId, std::size_t> face_places_;
};

bool can_lie_on_a_loop(const Entities& entities, EdgeId id) {
  const Edge* edge = entities.edges.get(id);
  return edge && std::ranges::all_of(edge->v, [&](VertexId end) { return entities.vertices.at(end).edges.size() > 1; });
}

/// Those of the plane's edges that have different regions on their two sides, each once and in its own direction.
std::vector<HalfEdge> dividing_edges(const Entities& entities, const PlaneOfEdges& found) {
  const PlanarGraph graph(entities, found.plane);
  std::unordered_set<EdgeId> walked;
  std::unordered_set<EdgeId> on_rings;
  std::vector<HalfEdge> dividing;
  for (const EdgeId id : found.edges) {
    const auto [from, to] = entities.edges.at(id).v;
    if (!walked.contains(id)) {
      const std::vector<HalfEdge> walk = graph.trace_loop({id, from, to});
      for (const Ring& ring : graph.rings_of(walk)) {
        for (const HalfEdge& half : ring.half_edges) {
          if (!walked.contains(half.edge)) on_rings.insert(half.edge);
        }
      }
      for (const HalfEdge& half : walk) walked.insert(half.edge);
    }
    if (on_rings.erase(id) > 0) dividing.push_back({id, from, to});
  }
  return dividing;
}

/// The faces of the plane that one of the edges cuts across, ascending.
std::vector<FaceId> crossed_faces(const Entities& entities, const Plane& plane, std::span<const HalfEdge> edges) {
  std::map<FaceId, std::vector<Vec3>> middles_near;
  for (const HalfEdge& half : edges) {
    const Vec3 middle = midpoint(entities.vertices.at(half.from).position, entities.vertices.at(half.to).position);
    for (const FaceId face : index_query_box(entities, {middle, middle}, kLooseTolerance)) {
      if (!lists(entities.edges.at(half.edge).faces, face)) middles_near[face].push_back(middle);
    }
  }
  std::vector<FaceId> crossed;
  for (const auto& [id, middles] : middles_near) {
    const Face& face = entities.faces.at(id);
    if (!face_lies_in_plane(entities, face, plane)) continue;
    const FacePoints points = face_points(entities, face);
    const auto is_inside = [&](const Vec3& point, double depth) {
      return point_in_polygon(point, face.plane, points.outer, points.holes, depth) == PointInPolygon::Inside;
    };
    const auto cuts = [&](const Vec3& middle) {
      return is_inside(middle, kTolerance) || is_inside(face.plane.project(middle), kMinCutDepth);
    };
    if (std::ranges::any_of(middles, cuts)) crossed.push_back(id);
  }
  return crossed;
}

/// Whether the new faces that lie within `old` make up its area. Those of `earlier` count too: the edges of a face
/// that leans a little against a plane can lie in it, so that its pieces are made there first.
bool is_covered(const Entities& entities, const DetachedFace& old, const FaceBuildResult& result,
                const std::unordered_set<FaceId>& earlier) {
  const double area = polygon_area(old.points.outer, old.points.holes);
  const double slack = kMaxSliverWidth * aabb_diagonal(aabb_of(old.points.outer));
  const auto make_up_area = [&](auto lies_within, std::span<const FaceId> more) {
    double sum = 0;
    for (const FaceId face : result.created) sum += lies_within(face) ? face_area(entities, face).value() : 0;
    for (const FaceId face : more) sum += lies_within(face) ? face_area(entities, face).value() : 0;
    return sum >= area - slack;
  };
  const auto comes_from_old = [&](FaceId face) {
    return result.origin.contains(face) && result.origin.at(face) == old.id;
  };
  // Where old faces overlapped, a new face has only one of them as its origin.
  const auto lies_in_old = [&](FaceId face) {
    const std::optional<Vec3> inside = face_interior_point(entities, face);
    return inside && old.covers(*inside);
  };
  if (make_up_area(comes_from_old, {})) return true;
  std::vector<FaceId> made_before;
  if (!earlier.empty()) {
    for (const FaceId face : index_query_box(entities, aabb_of(old.points.outer), kTolerance)) {
      if (earlier.contains(face)) made_before.push_back(face);
    }
  }
  return make_up_area(lies_in_old, made_before);
}

/// Edges that were moved across each other without a vertex where they cross enclose no proper regions. A face among
/// them is better left undivided than lost.
void take_back_split(Entities& entities, FaceId id, const Face& face, FaceBuildResult& result) {
  std::erase_if(result.origin, [&](const auto& piece) {
    if (piece.second != id) return false;
    remove_face(entities, piece.first);
    std::erase(result.created, piece.first);
    return true;
  });
  if (!find_face_with_outer_edges(entities, face.outer)) restore_face(entities, id, face);
}

FaceBuildResult close_faces_in_plane(Entities& entities, const PlaneOfEdges& found,
                                     const std::unordered_set<FaceId>& earlier) {
  const std::vector<HalfEdge> dividing = dividing_edges(entities, found);
  std::vector<HalfEdge> starts;
  for (const HalfEdge& half : dividing) starts.insert(starts.end(), {half, half.opposite()});

  std::vector<Face> records;
  std::vector<DetachedFace> detached;
  for (const FaceId face : crossed_faces(entities, found.plane, dividing)) {
    records.push_back(entities.faces.at(face));
    detached.push_back(detach_face(entities, face, found.plane.normal).value());
  }

  FaceBuildResult result = rebuild_faces_on_plane(entities, found.plane, starts, detached);
  for (std::size_t i = 0; i < detached.size(); ++i) {
    if (!is_covered(entities, detached[i], result, earlier))
      take_back_split(entities, detached[i].id, records[i], result);
    if (!entities.faces.contains(detached[i].id)) result.removed.push_back(detached[i].id);
  }
  return result;
}

}  // namespace

FaceBuildResult close_faces(Entities& entities, std::span<const EdgeId> new_edges) {
  std::vector<EdgeId> edges(new_edges.begin(), new_edges.end());
  std::erase_if(edges, [&](EdgeId id) { return !can_lie_on_a_loop(entities, id); });
  FaceBuildResult total;
  std::unordered_set<FaceId> earlier;
  for (const PlaneOfEdges& found : PlaneFinder(entities).find(edges)) {
    const FaceBuildResult made = close_faces_in_plane(entities, found, earlier);
    earlier.insert(made.created.begin(), made.created.end());
    extend_faces_result(total, made);
  }
  return total;
}

}  // namespace qm
