#include "model/edit/push_pull.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "model/core/tolerances.h"
#include "model/edit/arguments.h"
#include "model/edit/curves.h"
#include "model/edit/edit_frame.h"
#include "model/edit/extrude.h"
#include "model/edit/face_plane.h"
#include "model/topology/enclosure.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

/// The sine of the largest angle by which an edge or a face may lean and still count as square to the pushed face.
constexpr double kSquareSine = 1e-4;

/// The edges that leave the face's vertices and are not its own, each as the way to its far end.
std::vector<Vec3> side_edges(const Entities& entities, FaceId face) {
  const std::vector<EdgeId> own = face_edges(entities.faces.at(face));
  std::vector<Vec3> sides;
  for (const VertexId id : face_vertices(entities, face)) {
    const Vertex& vertex = entities.vertices.at(id);
    for (const EdgeId edge : vertex.edges) {
      if (std::ranges::binary_search(own, edge)) continue;
      sides.push_back(entities.vertices.at(entities.edges.at(edge).other_end(id)).position - vertex.position);
    }
  }
  return sides;
}

/// Whether every edge of the face has a neighbour, and every face that touches one of its vertices is square to it.
bool has_square_walls(const Entities& entities, FaceId id) {
  const Face& face = entities.faces.at(id);
  const auto has_neighbour = [&](EdgeId edge) { return entities.edges.at(edge).faces.size() >= 2; };
  const auto is_square = [&](FaceId other) {
    return other == id || std::abs(dot(entities.faces.at(other).plane.normal, face.plane.normal)) <= kSquareSine;
  };
  return std::ranges::all_of(face_edges(face), has_neighbour) &&
         std::ranges::all_of(face_vertices(entities, id), [&](VertexId vertex) {
           return std::ranges::all_of(vertex_faces(entities, vertex), is_square);
         });
}

/// Whether moving the face's vertices would do: it closes a volume whose walls run along the push and are long enough.
ModelResult<bool> is_stretchable(const Entities& entities, FaceId face, double distance) {
  if (!face_is_backed(entities, face, distance)) return false;
  const Vec3 normal = entities.faces.at(face).plane.normal;
  bool stretchable = has_square_walls(entities, face);
  for (const Vec3& side : side_edges(entities, face)) {
    if (!vectors_parallel(side, normal, kSquareSine)) {
      stretchable = false;
    } else if (const double reach = dot(side, normal); distance * reach > 0) {
      if (std::abs(distance) > std::abs(reach) + kTolerance) return fail(ModelError::push_pull_too_far());
      if (std::abs(std::abs(distance) - std::abs(reach)) <= kTolerance) stretchable = false;
    }
  }
  return stretchable;
}

/// Whether a moved vertex has landed on another vertex or on an edge that is not its own.
bool vertex_collides(const Entities& entities, VertexId id) {
  const Vec3 position = entities.vertices.at(id).position;
  const auto is_other = [&](VertexId vertex) { return vertex != id; };
  const auto passes_through = [&](EdgeId edge) {
    const Segment ends = edge_points(entities, edge).value();
    return !entities.edges.at(edge).touches(id) && point_near_segment(position, ends.a, ends.b, kTolerance);
  };
  return std::ranges::any_of(index_query_segment_within(entities, position, position, kTolerance), is_other) ||
         std::ranges::any_of(index_query_segment(entities, position, position), passes_through);
}

/// Whether an edge now runs through a vertex that stayed where it was.
bool edge_collides(const Entities& entities, EdgeId id, const std::set<VertexId>& moved) {
  const Segment ends = edge_points(entities, id).value();
  return std::ranges::any_of(index_query_segment_within(entities, ends.a, ends.b, kTolerance), [&](VertexId vertex) {
    return !entities.edges.at(id).touches(vertex) && !moved.contains(vertex);
  });
}

/// Whether the face lies back to back with another, so that the volume between them is gone.
bool meets_far_side(const Entities& entities, FaceId id) {
  const Face& face = entities.faces.at(id);
  const auto lies_on = [&](FaceId inner, const Face& outer) {
    const std::optional<Vec3> inside = face_interior_point(entities, inner);
    return inside && face_contains_point(entities, outer, *inside);
  };
  return std::ranges::any_of(index_query_box(entities, face_bounds(entities, id), kLooseTolerance), [&](FaceId near) {
    const Face& other = entities.faces.at(near);
    return planes_coincide(other.plane, face.plane.flipped(), kTolerance) &&
           (lies_on(id, other) || lies_on(near, face));
  });
}

bool refit_face(Entities& entities, FaceId face) {
  return refit_face_plane(entities, face) && check_face_planar(entities, face) &&
         check_face(entities, face, entities.faces.at(face));
}

/// Moves the face's vertices by `offset`. False, with the work half done, when that spoils a face or hits something.
bool stretch(Entities& entities, FaceId face, Vec3 offset) {
  const std::vector<VertexId> corners = face_vertices(entities, face);
  const std::set<VertexId> moved(corners.begin(), corners.end());
  transform_moved_arcs(entities, moved, mat4_translation(offset));

  std::set<EdgeId> edges;
  std::set<FaceId> faces;
  for (const VertexId id : moved) {
    const Vec3 position = entities.vertices.at(id).position + offset;
    if (!require_point(position)) return false;
    move_vertex(entities, id, position);
    for (const EdgeId edge : entities.vertices.at(id).edges) edges.insert(edge);
    for (const FaceId around : vertex_faces(entities, id)) faces.insert(around);
  }
  return std::ranges::all_of(faces, [&](FaceId id) { return refit_face(entities, id); }) &&
         std::ranges::none_of(moved, [&](VertexId id) { return vertex_collides(entities, id); }) &&
         std::ranges::none_of(edges, [&](EdgeId id) { return edge_collides(entities, id, moved); });
}

}  // namespace

ModelResult<std::optional<FaceId>> push_pull_face(Entities& entities, FaceId face, double distance) {
  QM_TRY(require_finite(distance));
  if (std::abs(distance) > kMaxCoordinate) return fail(ModelError::out_of_range());
  if (std::abs(distance) <= kTolerance) return fail(ModelError::zero_length_edge());
  QM_TRY(require_entity(entities, face));

  const bool nested = entities.edit.open;
  return run_edit(entities, [&]() -> ModelResult<std::optional<FaceId>> {
    if (QM_TRY(is_stretchable(entities, face, distance)) && !nested) {
      const Entities before = entities;
      const bool stretched = stretch(entities, face, entities.faces.at(face).plane.normal * distance);
      if (stretched && (distance > 0 || !meets_far_side(entities, face))) return face;
      entities = before;
    }
    return extrude_face(entities, face, distance);
  });
}

}  // namespace qm
