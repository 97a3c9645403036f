#include "model/topology/face_builder.h"

#include <algorithm>
#include <cmath>
#include <unordered_set>
#include <utility>

#include "geom/polygon.h"
#include "model/core/id_lists.h"
#include "model/core/tolerances.h"
#include "model/topology/coplanar.h"
#include "model/topology/face_check.h"
#include "model/topology/planar_graph.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

bool is_ground(const Plane& canonical) {
  return std::abs(canonical.d) <= kTolerance && canonical.normal.z >= kParallelNormalCosine;
}

/// The first that holds the points of a new face: the plane of the face it comes from, so that all pieces of a face
/// stay coplanar however small they are; the plane that fits its outer loop; `searched`, in which it was found.
Plane plane_for(const FacePoints& points, const DetachedFace* origin, const Plane& searched) {
  if (origin && polygon_lies_in_plane(points.outer, points.holes, origin->plane)) return origin->plane;
  const std::optional<Plane> fitted = polygon_normal(points.outer);
  if (!fitted || !(dot(fitted->normal, searched.normal) > 0)) return searched;
  return polygon_lies_in_plane(points.outer, points.holes, *fitted) ? *fitted : searched;
}

/// Fills regions of one plane with faces, each region once.
class FaceBuilder {
 public:
  FaceBuilder(Entities& entities, const Plane& plane, std::span<const DetachedFace> detached)
      : entities_(entities), graph_(entities, canonical_plane(plane)), detached_(detached) {}

  void fill_regions(std::span<const HalfEdge> starts) {
    for (const HalfEdge& start : starts) fill_region(start, Extent::Anywhere);
  }

  /// Spreads from the boundaries of the detached faces, and from the faces made within them, until they are covered.
  void cover_detached_faces() {
    std::unordered_set<EdgeId> boundaries;
    for (const DetachedFace& face : detached_) {
      for (const HalfEdge& half : face.half_edges) {
        boundaries.insert(half.edge);
        fill_region(half, Extent::WithinDetached);
      }
    }
    while (!frontier_.empty()) {
      for (const HalfEdge& half : std::exchange(frontier_, {})) {
        if (!boundaries.contains(half.edge)) fill_region(half, Extent::WithinDetached);
      }
    }
  }

  FaceBuildResult take_result() { return std::move(result_); }

 private:
  enum class Extent { Anywhere, WithinDetached };

  void fill_region(const HalfEdge& start, Extent extent) {
    if (settled_.contains(start) || (extent == Extent::Anywhere && on_holes_.contains(start))) return;
    const std::vector<HalfEdge> walk = graph_.trace_loop(start);
    const std::vector<Ring> rings = graph_.rings_of(walk);
    const auto outer = std::ranges::find_if(rings, [](const Ring& ring) { return ring.area > kMinFaceArea; });
    if (outer == rings.end()) {
      settled_.insert(walk.begin(), walk.end());
    } else if (extent == Extent::Anywhere && !lists(outer->half_edges, start)) {
      // Closing a loop within a region, or a line to one, is no reason to fill that region.
      on_holes_.insert(walk.begin(), walk.end());
      for (const HalfEdge& half : outer->half_edges) on_holes_.erase(half);
    } else {
      settled_.insert(walk.begin(), walk.end());
      if (!find_face_with_outer_edges(entities_, uses_of(*outer)))
        add_face(*outer, graph_.holes_of(*outer, walk), extent);
    }
  }

  void add_face(const Ring& outer, const std::vector<Ring>& holes, Extent extent) {
    Face face{.outer = uses_of(outer)};
    for (const Ring& hole : holes) face.inner.push_back(uses_of(hole));
    const DetachedFace* origin = origin_of(face);
    if ((!origin && extent == Extent::WithinDetached) || repeated_edge(face)) return;

    Plane searched = graph_.plane();
    if (dot(searched.normal, origin ? origin->plane.normal : facing_for(face.outer)) < 0) {
      for_each_loop(face, reverse_loop);
      searched = searched.flipped();
    }
    const Plane plane = plane_for(face_points(entities_, face), origin, searched);
    const FaceId id = insert_face(entities_, std::move(face.outer), std::move(face.inner), plane,
                                  origin ? origin->attrs : FaceAttrs{});
    if (!keep_face_if_valid(entities_, id)) return;

    result_.created.push_back(id);
    if (!origin) return;
    result_.origin[id] = origin->id;
    extend_frontier(outer);
    for (const Ring& hole : holes) extend_frontier(hole);
  }

  void extend_frontier(const Ring& ring) {
    for (const HalfEdge& half : ring.half_edges) frontier_.push_back(half.opposite());
  }

  Loop uses_of(const Ring& ring) const {
    Loop loop;
    loop.reserve(ring.half_edges.size());
    for (const HalfEdge& half : ring.half_edges) loop.push_back(use_from(entities_, half.edge, half.from));
    return loop;
  }

  /// The detached face that lay where `face` is to be.
  const DetachedFace* origin_of(const Face& face) const {
    if (detached_.empty()) return nullptr;
    const FacePoints points = face_points(entities_, face);
    const std::optional<Vec3> inside = interior_point(points.outer, points.holes, graph_.plane().normal);
    if (!inside) return nullptr;
    const auto origin = std::ranges::find_if(detached_, [&](const DetachedFace& old) { return old.covers(*inside); });
    return origin != detached_.end() ? &*origin : nullptr;
  }

  /// The way that a face which replaces none is to face.
  Vec3 facing_for(const Loop& outer) const {
    for (const EdgeUse use : outer) {
      for (const FaceId id : entities_.edges.at(use.edge).faces) {
        const Face& neighbour = entities_.faces.at(id);
        if (face_lies_in_plane(entities_, neighbour, graph_.plane())) return neighbour.plane.normal;
      }
    }
    return is_ground(graph_.plane()) ? -kUnitZ : graph_.plane().normal;
  }

  Entities& entities_;
  PlanarGraph graph_;
  std::span<const DetachedFace> detached_;
  /// The half-edges whose region has been dealt with.
  std::unordered_set<HalfEdge> settled_;
  /// Half-edges that were found not to lie on the outer boundary of their region.
  std::unordered_set<HalfEdge> on_holes_;
  /// The far sides of the edges of the faces made within detached ones.
  std::vector<HalfEdge> frontier_;
  FaceBuildResult result_;
};

}  // namespace

bool DetachedFace::covers(const Vec3& point) const {
  return point_in_polygon(point, plane, points.outer, points.holes, kLooseTolerance) == PointInPolygon::Inside;
}

void extend_faces_result(FaceBuildResult& total, const FaceBuildResult& more) {
  append_ids(total.created, more.created);
  append_ids(total.removed, more.removed);
  for (const auto& [face, origin] : more.origin) total.origin[face] = origin;
}

std::optional<DetachedFace> detach_face(Entities& entities, FaceId face, Vec3 reference) {
  const std::optional<Face> record = remove_face(entities, face);
  if (!record) return std::nullopt;
  DetachedFace detached{face, record->attrs, record->plane, face_points(entities, *record), {}};
  const bool faces_away = dot(canonical_plane({reference, 0}).normal, record->plane.normal) < 0;
  for_each_use(*record, [&](EdgeUse use) {
    const Edge* edge = entities.edges.get(use.edge);
    if (!edge) return;
    const HalfEdge half{use.edge, use.start(*edge), use.end(*edge)};
    detached.half_edges.push_back(faces_away ? half.opposite() : half);
  });
  return detached;
}

FaceBuildResult faces_from_loops_on_plane(Entities& entities, const Plane& plane, std::span<const HalfEdge> starts,
                                          std::span<const DetachedFace> detached) {
  FaceBuilder builder(entities, plane, detached);
  builder.fill_regions(starts);
  return builder.take_result();
}

FaceBuildResult rebuild_faces_on_plane(Entities& entities, const Plane& plane, std::span<const HalfEdge> starts,
                                       std::span<const DetachedFace> detached) {
  FaceBuilder builder(entities, plane, detached);
  builder.fill_regions(starts);
  builder.cover_detached_faces();
  return builder.take_result();
}

}  // namespace qm
