#include "model/edit/weld_vertices.h"

#include <algorithm>
#include <optional>
#include <utility>
#include <vector>

#include "geom/polygon.h"
#include "geom/ring.h"
#include "model/core/tolerances.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

using Ring = std::vector<VertexId>;

/// A face that is out of the container while its vertices merge.
struct LiftedFace {
  FaceId id;
  Face record;
  /// The vertices that the outer loop and each hole will pass afterwards.
  std::vector<Ring> rings;
};

/// The oldest unmoved vertex at the place of `vertex`.
std::optional<VertexId> weld_target(const Entities& entities, VertexId vertex, const std::set<VertexId>& moved) {
  const Vec3 position = entities.vertices.at(vertex).position;
  for (const VertexId other : vertices_near_box(entities, {position, position}, kTolerance)) {
    if (!moved.contains(other) && distance(entities.vertices.at(other).position, position) <= kTolerance) return other;
  }
  return std::nullopt;
}

LiftedFace lift_face(Entities& entities, FaceId id, const VertexRemap& remap) {
  LiftedFace lifted{id, entities.faces.at(id), {}};
  for_each_loop(lifted.record, [&](const Loop& loop) {
    Ring ring = loop_vertices(entities, loop);
    for (VertexId& vertex : ring) vertex = surviving_vertex(remap, vertex);
    drop_ring_repeats(ring);
    lifted.rings.push_back(std::move(ring));
  });
  remove_face(entities, id);
  return lifted;
}

/// Hands the edges of `vertex`, which must bound no faces, over to `target`.
void merge_vertex(Entities& entities, VertexId vertex, VertexId target) {
  const auto& edges = entities.vertices.at(vertex).edges;
  for (const EdgeId edge : std::vector(edges.begin(), edges.end())) {
    const VertexId other = entities.edges.at(edge).other_end(vertex);
    if (other == target || edge_between(entities, target, other)) {
      remove_edge(entities, edge);
    } else {
      reattach_edge(entities, edge, vertex, target);
    }
  }
  remove_vertex(entities, vertex);
}

/// The loop through `ring`, unless it has collapsed to a point or a line.
std::optional<Loop> enclosing_loop(const Entities& entities, const Ring& ring) {
  std::optional<Loop> loop = loop_from_vertices(entities, ring);
  return loop && polygon_normal(loop_points(entities, *loop)) ? loop : std::nullopt;
}

void put_back(Entities& entities, LiftedFace lifted) {
  std::optional<Loop> outer = enclosing_loop(entities, lifted.rings.front());
  if (!outer) return;
  Face& face = lifted.record;
  face.outer = *std::move(outer);
  face.inner.clear();
  for (const Ring& ring : std::span(lifted.rings).subspan(1)) {
    if (std::optional<Loop> hole = enclosing_loop(entities, ring)) face.inner.push_back(*std::move(hole));
  }
  restore_face(entities, lifted.id, std::move(face));
}

}  // namespace

VertexId surviving_vertex(const VertexRemap& remap, VertexId vertex) {
  const auto merged = remap.find(vertex);
  return merged == remap.end() ? vertex : merged->second;
}

VertexRemap weld_moved_vertices(Entities& entities, const std::set<VertexId>& moved) {
  VertexRemap remap;
  std::vector<VertexId> merging;
  for (const VertexId vertex : moved) {
    if (const std::optional<VertexId> target = weld_target(entities, vertex, moved)) {
      remap.emplace(vertex, *target);
      merging.push_back(vertex);
    }
  }

  // A face is rebuilt once, after all merges: between two of them its loops need not make sense.
  std::vector<LiftedFace> lifted;
  for (const FaceId face : faces_around(entities, merging)) lifted.push_back(lift_face(entities, face, remap));
  for (const auto& [vertex, target] : remap) merge_vertex(entities, vertex, target);
  for (LiftedFace& face : lifted) put_back(entities, std::move(face));
  return remap;
}

}  // namespace qm
