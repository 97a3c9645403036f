/*
 * Searches run in two stages: the spatial index proposes candidates by their boxes, and a test on
 * the current records decides which of them stay. Small stores skip the index and put all their
 * records through the same test. `query` holds that choice and `query_box` adds the box test; the
 * public functions supply the store, the search and the test. Results come in ascending id order,
 * which the functions that return a single id use to prefer the oldest.
 */
#include "model/topology/proximity.h"

#include <algorithm>
#include <cmath>

#include "geom/segment.h"
#include "model/topology/enclosure.h"
#include "model/topology/lookups.h"
#include "model/topology/spatial_index.h"

namespace qm {
namespace {

/// Up to this many records it is quicker to test them all, which also spares small groups the memory of an index.
constexpr std::size_t kMaxUnindexedRecords = 32;

using IndexOfKind = const BoxIndex& (SpatialIndex::*)() const;

/// The ids of `store` that pass `accept`, given a `search` of the index that finds at least those.
template <class Key, class Record, class Search, class Accept>
std::vector<Key> query(const Entities& entities, const ChunkedStore<Key, Record>& store, IndexOfKind kind,
                       Search search, Accept accept) {
  std::vector<Key> found;
  // With 32 records the store is scanned, with 33 the index is searched. The scan is not sorted
  // afterwards, so ascending results depend on the store being walked in id order.
  if (store.size() <= kMaxUnindexedRecords) {
    for (const auto& [id, record] : store) {
      if (accept(id)) found.push_back(id);
    }
    return found;
  }
  // `current` is given the container so that the index matches its records; `kind` then picks the
  // vertex, edge or face boxes. The search must not miss an id that `accept` would pass, since
  // nothing later adds it.
  for (const std::uint64_t number : search((entities.index.current(entities).*kind)())) {
    if (accept(Key{number})) found.push_back(Key{number});
  }
  std::ranges::sort(found);
  return found;
}

/// The ids of `store` whose box, as `bounds_of` gives it, meets `box` grown by `margin`.
template <class Key, class Record, class BoundsOf>
std::vector<Key> query_box(const Entities& entities, const ChunkedStore<Key, Record>& store, IndexOfKind kind,
                           const Aabb& box, double margin, BoundsOf bounds_of) {
  if (box.empty()) return {};
  const Aabb reach = box.grown(margin);
  return query(
      entities, store, kind, [&](const BoxIndex& index) { return index.find_overlapping(reach); },
      [&](Key id) {
        const Aabb bounds = bounds_of(id);
        // An empty box stands for a record without usable bounds, or one the caller wants left
        // out, and never matches.
        return !bounds.empty() && bounds.overlaps(reach);
      });
}

Aabb edge_bounds(const Entities& entities, EdgeId edge) {
  const std::optional<Segment> ends = edge_points(entities, edge);
  return ends ? aabb_of(ends->a, ends->b) : Aabb{};
}

}  // namespace

std::vector<FaceId> index_query_box(const Entities& entities, const Aabb& box, double margin) {
  return query_box(entities, entities.faces, &SpatialIndex::faces, box, margin,
                   [&](FaceId id) { return face_bounds(entities, id); });
}

Aabb faces_bounds(const Entities& entities) {
  if (entities.faces.size() <= kMaxUnindexedRecords) {
    Aabb all;
    for (const auto& [id, face] : entities.faces) all.add(face_bounds(entities, id));
    return all;
  }
  return entities.index.current(entities).faces().bounds();
}

std::vector<VertexId> vertices_near_box(const Entities& entities, const Aabb& box, double margin) {
  return query_box(entities, entities.vertices, &SpatialIndex::vertices, box, margin, [&](VertexId id) {
    // A vertex is a box of no size, so the overlap test becomes a test of whether the point lies
    // in the grown box.
    const Vec3& position = entities.vertices.at(id).position;
    return Aabb{position, position};
  });
}

std::vector<EdgeId> index_query_segment(const Entities& entities, Vec3 p, Vec3 q) {
  const Aabb reach = aabb_of(p, q).grown(kLooseTolerance);
  const auto search = [&](const BoxIndex& index) { return index.find_along({p, q}, kLooseTolerance); };
  return query(entities, entities.edges, &SpatialIndex::edges, search,
               [&](EdgeId id) { return edge_bounds(entities, id).overlaps(reach); });
}

std::vector<FaceId> index_query_segment_faces(const Entities& entities, Vec3 p, Vec3 q) {
  const auto search = [&](const BoxIndex& index) { return index.find_along({p, q}, kLooseTolerance); };
  // No test follows the search, so a small store returns all its faces, however far they are from
  // the segment.
  return query(entities, entities.faces, &SpatialIndex::faces, search, [](FaceId) { return true; });
}

std::vector<VertexId> index_query_segment_within(const Entities& entities, Vec3 p, Vec3 q, double tolerance) {
  // The search reaches slightly further than `tolerance`, so that rounding in it cannot lose a
  // vertex right at the limit. The measured distance then decides.
  const auto search = [&](const BoxIndex& index) { return index.find_along({p, q}, tolerance + kTolerance); };
  return query(entities, entities.vertices, &SpatialIndex::vertices, search, [&](VertexId id) {
    return point_segment_distance(entities.vertices.at(id).position, p, q) <= tolerance;
  });
}

std::optional<VertexId> find_vertex_at(const Entities& entities, Vec3 point, double distance) {
  if (!std::isfinite(distance) || !is_finite(point)) return std::nullopt;
  std::optional<VertexId> nearest;
  double least = distance * distance;
  for (const VertexId id : vertices_near_box(entities, {point, point}, distance + kTolerance)) {
    const double apart = distance_squared(entities.vertices.at(id).position, point);
    // The first hit may lie exactly at `distance`, but a later one must be strictly nearer, so the
    // lowest id wins a tie. With a distance of 2, `least` starts at 4: if vertices 7 and 9 are
    // both 2 away, 7 passes 4 <= 4 and 9 fails 4 < 4. A vertex in a corner of the box, 1.5 off
    // along two axes, gives 4.5 and is refused.
    if (nearest ? apart < least : apart <= least) {
      nearest = id;
      least = apart;
    }
  }
  return nearest;
}

std::optional<FaceId> first_face_near(const Entities& entities, Vec3 point, FunctionRef<bool(const Face&)> wanted) {
  // Bounds cost as much as a face has sides, so they are taken of wanted faces only.
  const auto bounds_of = [&](FaceId id) { return wanted(entities.faces.at(id)) ? face_bounds(entities, id) : Aabb{}; };
  const auto near =
      query_box(entities, entities.faces, &SpatialIndex::faces, {point, point}, kLooseTolerance, bounds_of);
  return near.empty() ? std::nullopt : std::optional(near.front());
}

std::optional<FaceId> face_at_point(const Entities& entities, Vec3 point, std::optional<Vec3> facing) {
  if (!is_finite(point)) return std::nullopt;
  std::optional<FaceId> turned_away;
  for (const FaceId id : index_query_box(entities, {point, point}, kLooseTolerance)) {
    const Face& face = entities.faces.at(id);
    if (!face_contains_point(entities, face, point)) continue;
    // Written as "not below zero" so that a face seen edge-on, with a dot product of 0, counts as
    // not turned away. If face 3 gives -1 and face 8 gives 0.5, the answer is 8; 3 is kept only as
    // the fallback for when no later face fits.
    if (!facing || !(dot(face.plane.normal, *facing) < 0)) return id;
    if (!turned_away) turned_away = id;
  }
  return turned_away;
}

}  // namespace qm
