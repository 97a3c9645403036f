#include "model/edit/merge.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>

#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/edit/faces.h"
#include "model/topology/coplanar.h"
#include "model/topology/face_builder.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

/// The share of its area by which a union may differ from its pieces through rounding.
constexpr double kAreaSlack = 1e-6;

bool lie_in_one_plane(const Entities& entities, std::span<const FaceId> faces) {
  const auto exists = [&](FaceId id) { return entities.faces.contains(id); };
  if (faces.empty() || !std::ranges::all_of(faces, exists)) return false;
  const Plane& plane = entities.faces.at(faces.front()).plane;
  return std::ranges::all_of(faces.subspan(1),
                             [&](FaceId id) { return face_lies_in_plane(entities, entities.faces.at(id), plane); });
}

double total_area(const Entities& entities, std::span<const FaceId> faces) {
  double area = 0;
  for (const FaceId face : faces) area += face_area(entities, face).value_or(0);
  return area;
}

/// The half-edges of the pieces, without those along which two pieces meet.
std::vector<HalfEdge> union_boundary(std::span<const DetachedFace> pieces) {
  std::vector<HalfEdge> boundary;
  std::unordered_map<EdgeId, int> uses;
  for (const DetachedFace& piece : pieces) {
    for (const HalfEdge& half : piece.half_edges) {
      boundary.push_back(half);
      ++uses[half.edge];
    }
  }
  std::erase_if(boundary, [&](const HalfEdge& half) { return uses[half.edge] > 1; });
  return boundary;
}

/// Two edges that run in one straight line, from `a` through a vertex to `b`.
struct StraightRun {
  EdgeId first;
  EdgeId second;
  VertexId a;
  VertexId b;
};

std::optional<StraightRun> joinable_run(const Entities& entities, VertexId id) {
  const Vertex* vertex = entities.vertices.get(id);
  if (!vertex || vertex->edges.size() != 2) return std::nullopt;
  const Edge& first = entities.edges.at(vertex->edges[0]);
  const Edge& second = entities.edges.at(vertex->edges[1]);
  const StraightRun run{vertex->edges[0], vertex->edges[1], first.other_end(id), second.other_end(id)};
  if (run.a == run.b || edge_between(entities, run.a, run.b)) return std::nullopt;

  const Vec3 middle = vertex->position;
  const Vec3 a = entities.vertices.at(run.a).position;
  const Vec3 b = entities.vertices.at(run.b).position;
  const bool straight = point_segment_distance(middle, a, b) <= kMinEdgeLength && dot(a - middle, b - middle) < 0;
  const bool alike = first.attrs == second.attrs && first.curve == second.curve &&
                     std::ranges::is_permutation(first.faces, second.faces);
  return straight && alike ? std::optional(run) : std::nullopt;
}

/// A face with the vertices of its loops, the outer one first.
struct FaceRings {
  FaceId id;
  std::vector<std::vector<VertexId>> rings;
};

FaceRings rings_without(const Entities& entities, FaceId face, VertexId left_out) {
  FaceRings result{face, {}};
  for_each_loop(entities.faces.at(face), [&](const Loop& loop) {
    std::erase(result.rings.emplace_back(loop_vertices(entities, loop)), left_out);
  });
  return result;
}

/// Gives the face the loops of its rings, which pass through `joined`, or removes it when they do not close.
void rethread_face(Entities& entities, const FaceRings& face, EdgeId joined) {
  std::vector<Loop> loops;
  for (const auto& ring : face.rings) {
    auto loop = loop_from_vertices(entities, ring);
    if (!loop) {
      remove_face(entities, face.id);
      return;
    }
    loops.push_back(*std::move(loop));
  }
  Face& record = entities.faces.at_mut(face.id);
  record.outer = std::move(loops.front());
  loops.erase(loops.begin());
  record.inner = std::move(loops);
  entities.edges.at_mut(joined).faces.push_back(face.id);
}

}  // namespace

bool merge_faces(Entities& entities, std::span<const FaceId> faces, std::span<const EdgeId> seams) {
  if (!lie_in_one_plane(entities, faces)) return false;
  const Entities before = entities;
  const Plane plane = canonical_plane(entities.faces.at(faces.front()).plane);
  const double area = total_area(entities, faces);

  std::vector<DetachedFace> pieces;
  for (const FaceId face : faces) {
    if (auto piece = detach_face(entities, face, plane.normal)) pieces.push_back(*std::move(piece));
  }
  for (const EdgeId seam : seams) remove_edge_if_unused(entities, seam);
  const FaceBuildResult merged = faces_from_loops_on_plane(entities, plane, union_boundary(pieces), pieces);
  // The point by which a face finds its origin can fall on a seam, and so in none of the pieces.
  for (const FaceId face : merged.created) {
    if (!merged.origin.contains(face)) take_after(entities, face, pieces.front());
  }

  if (std::abs(total_area(entities, merged.created) - area) <= area * kAreaSlack + kMinFaceArea) return true;
  entities = before;
  return false;
}

bool merge_faces_across_edge(Entities& entities, EdgeId edge) {
  const std::vector<FaceId> faces = edge_faces(entities, edge);
  return faces.size() == 2 && faces[0] != faces[1] && merge_faces(entities, faces, {&edge, 1});
}

void join_edges_at_vertex(Entities& entities, VertexId vertex) {
  const auto run = joinable_run(entities, vertex);
  if (!run) return;
  const Entities before = entities;
  Edge model = entities.edges.at(run->first);
  std::ranges::sort(model.faces);
  std::vector<FaceRings> faces;
  for (const FaceId face : model.faces) faces.push_back(rings_without(entities, face, vertex));

  for (const EdgeId half : {run->first, run->second}) {
    entities.edges.at_mut(half).faces.clear();  // or they would go with it
    remove_edge(entities, half);
  }
  remove_vertex(entities, vertex);
  const auto joined = add_edge_between(entities, run->a, run->b, model.attrs);
  QM_CHECK(joined.has_value());
  entities.edges.at_mut(*joined).curve = model.curve;
  for (const FaceRings& face : faces) rethread_face(entities, face, *joined);

  // Straightening by a hair is enough to make a side cross a corner that all but touched it.
  const auto is_spoiled = [&](FaceId id) {
    const Face* face = entities.faces.get(id);
    return face && !check_face(entities, id, *face) && check_face(before, id, before.faces.at(id));
  };
  if (std::ranges::any_of(model.faces, is_spoiled)) entities = before;
}

void heal_vertex(Entities& entities, VertexId vertex) {
  if (!remove_vertex_if_unused(entities, vertex)) join_edges_at_vertex(entities, vertex);
}

}  // namespace qm
