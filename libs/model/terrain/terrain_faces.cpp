#include "model/terrain/terrain_faces.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <set>
#include <unordered_map>
#include <utility>

#include "model/core/tolerances.h"
#include "model/edit/arguments.h"
#include "model/edit/edit_frame.h"
#include "model/edit/face_plane.h"
#include "model/edit/fold.h"
#include "model/edit/import.h"
#include "model/edit/welded_points.h"
#include "model/terrain/plan_rings.h"
#include "model/topology/face_check.h"
#include "model/topology/lookups.h"
#include "model/topology/primitives.h"

namespace qm {
namespace {

/// Makes each vertex one point of the mesh, numbered in order of first use.
class PointMap {
 public:
  PointMap(const Entities& entities, TerrainMesh& mesh) : entities_(entities), mesh_(mesh) {}

  ModelResult<std::uint32_t> get_or_add(VertexId vertex) {
    if (const auto found = indices_.find(vertex); found != indices_.end()) return found->second;
    const Vertex* record = entities_.vertices.get(vertex);
    if (!record) return fail(ModelError::missing_entity(vertex));
    const std::uint32_t index = QM_TRY(add_terrain_point(mesh_, record->position));
    indices_.emplace(vertex, index);
    return index;
  }

 private:
  const Entities& entities_;
  TerrainMesh& mesh_;
  std::unordered_map<VertexId, std::uint32_t> indices_;
};

/// The start vertices of a loop's uses, with the edges they walk; uses of missing edges are left out.
struct LoopWalk {
  std::vector<VertexId> vertices;
  std::vector<const Edge*> edges;
};

LoopWalk walk_loop(const Entities& entities, const Loop& loop) {
  LoopWalk walk;
  for (const EdgeUse& use : loop) {
    const Edge* edge = entities.edges.get(use.edge);
    if (!edge) continue;
    walk.vertices.push_back(use.start(*edge));
    walk.edges.push_back(edge);
  }
  return walk;
}

using Corners = std::array<VertexId, 3>;

/// Twice the triangle's plan area, positive when it turns counter-clockwise seen from above.
double plan_turn(const Vec3& a, const Vec3& b, const Vec3& c) { return cross(b.xy() - a.xy(), c.xy() - a.xy()); }

/// Turns the diagonals of a face's triangles away from slivers narrower in plan than the tolerance. A face whose
/// outline runs all but straight through a corner can be cut into such a sliver, which stands steep, or even upright,
/// once the heights around it change; across the diagonal the same corners make two sound triangles.
void turn_slivers(const Entities& entities, const Face& face, std::vector<Corners>& triangles) {
  const auto at = [&](VertexId v) -> const Vec3& { return entities.vertices.at(v).position; };
  const auto width = [&](const Corners& t) { return triangle_plan_width(at(t[0]), at(t[1]), at(t[2])); };
  // Seen from above, the triangles of a face turn the way its normal points; a sliver may turn either way.
  const double sign = face.plane.normal.z > 0 ? 1 : -1;
  const auto turn = [&](const Corners& t) { return sign * plan_turn(at(t[0]), at(t[1]), at(t[2])); };
  // Each side as its triangle walks it, from one corner to the next.
  std::map<std::pair<VertexId, VertexId>, std::size_t> sides;
  const auto file = [&](std::size_t t) {
    for (std::size_t k = 0; k < 3; ++k) sides[{triangles[t][k], triangles[t][(k + 1) % 3]}] = t;
  };
  for (std::size_t t = 0; t < triangles.size(); ++t) file(t);
  for (std::size_t round = 0, turned = 1; turned > 0 && round < triangles.size(); ++round) {
    turned = 0;
    for (std::size_t i = 0; i < triangles.size(); ++i) {
      const double narrow = width(triangles[i]);
      if (!(narrow < kTolerance)) continue;
      // The longest side in plan, as p to q, with r the corner across it.
      const auto length = [&](std::size_t k) {
        return distance(at(triangles[i][k]).xy(), at(triangles[i][(k + 1) % 3]).xy());
      };
      const std::size_t side = std::ranges::max(std::array<std::size_t, 3>{0, 1, 2}, {}, length);
      const VertexId p = triangles[i][side], q = triangles[i][(side + 1) % 3], r = triangles[i][(side + 2) % 3];
      const auto across = sides.find({q, p});
      if (across == sides.end()) continue;
      const std::size_t j = across->second;
      const Corners& other = triangles[j];
      const VertexId s = other[(std::ranges::find(other, p) - other.begin() + 1) % 3];
      const Corners first{p, s, r}, second{s, q, r};
      if (turn(first) > 0 && turn(second) > 0 &&
          std::min(width(first), width(second)) > std::min(narrow, width(other))) {
        sides.erase({p, q});
        sides.erase({q, p});
        triangles[i] = first;
        triangles[j] = second;
        file(i);
        file(j);
        ++turned;
      }
    }
  }
}

ModelResult<> gather_face(const Entities& entities, FaceId id, const Face& face, PointMap& points, TerrainMesh& mesh) {
  std::vector<LoopWalk> loops{walk_loop(entities, face.outer)};
  for (const Loop& hole : face.inner) loops.push_back(walk_loop(entities, hole));
  for (const LoopWalk& loop : loops) {
    const std::size_t n = loop.vertices.size();
    for (std::size_t l = 0; l < n; ++l) {
      const std::uint32_t a = QM_TRY(points.get_or_add(loop.vertices[l]));
      const std::uint32_t b = QM_TRY(points.get_or_add(loop.vertices[(l + 1) % n]));
      mesh.edge_attrs[terrain_pair(a, b)] = loop.edges[l]->attrs;
    }
  }

  std::vector<Corners> triangles;
  if (loops.size() == 1 && loops[0].vertices.size() == 3) {
    const std::vector<VertexId>& corners = loops[0].vertices;
    triangles.push_back({corners[0], corners[1], corners[2]});
  } else if (auto cut = face_corner_triangles(entities, id)) {
    triangles = std::move(*cut);
    turn_slivers(entities, face, triangles);
  }
  for (const auto& triangle : triangles) {
    TriangleIndices mapped{};
    for (std::size_t c = 0; c < 3; ++c) mapped[c] = QM_TRY(points.get_or_add(triangle[c]));
    QM_TRY(add_terrain_triangle(mesh, mapped, face.attrs, id));
  }
  return {};
}

/// The body of a height change: moves the vertices and keeps every face around them sound.
ModelResult<> move_terrain_points(Entities& entities, const std::set<VertexId>& vertices,
                                  std::span<const std::pair<VertexId, Vec3>> moves) {
  std::set<FaceId> faces;
  for (const VertexId vertex : vertices) {
    const Vertex* record = entities.vertices.get(vertex);
    if (!record) continue;
    for (const EdgeId edge : record->edges) {
      if (const Edge* e = entities.edges.get(edge)) faces.insert(e->faces.begin(), e->faces.end());
    }
  }
  const std::map<FaceId, FoldPlan> plans = plan_face_folds(entities, faces);
  for (const auto& [vertex, position] : moves) move_vertex(entities, vertex, position);

  for (const VertexId vertex : vertices) {
    const Vertex* record = entities.vertices.get(vertex);
    if (!record) continue;
    for (const EdgeId edge : record->edges) {
      const std::optional<double> size = edge_length(entities, edge);
      if (!size || !(*size > kTolerance)) return fail(ModelError::zero_length_edge());
    }
  }

  for (const FaceId face : faces) {
    if (!entities.faces.contains(face)) continue;
    const bool sound = refit_face_plane(entities, face) && check_face_planar(entities, face) &&
                       check_face(entities, face, entities.faces.at(face));
    const auto plan = plans.find(face);
    if (plan != plans.end()) {
      if (sound) {
        refit_face_uv(entities, face, face_vertices(entities, face), plan->second);
      } else {
        QM_TRY(fold_face(entities, face, plan->second));
      }
    } else if (!sound) {
      QM_TRY(refit_face_plane(entities, face));
      QM_TRY(check_face_planar(entities, face));
      return fail(ModelError::degenerate("the move would fold or invert a face"));
    }
  }
  return {};
}

/// The mesh without the triangles that `kept` leaves out. Points stay as they are, so that indices keep their meaning.
TerrainMesh keep_triangles(const TerrainMesh& mesh, const std::vector<bool>& kept) {
  TerrainMesh out;
  out.points = mesh.points;
  out.edge_attrs = mesh.edge_attrs;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    if (!kept[k]) continue;
    out.triangles.push_back(mesh.triangles[k]);
    out.triangle_attrs.push_back(terrain_triangle_attrs(mesh, k));
    out.triangle_faces.push_back(terrain_triangle_face(mesh, k));
  }
  return out;
}

using Key = WeldedPoints::Key;
using WeldedCorners = std::array<Key, 3>;

/// The points of a mesh as the import welds them, in the order it welds them, and the corners of each triangle so
/// welded; the corners of a triangle that names no point of the mesh are left unset.
struct Welding {
  std::vector<Key> keys;
  std::vector<WeldedCorners> corners;
  /// Whether two points weld onto one.
  bool shared = false;
  /// Whether a point welds onto a vertex, or a point, that stands elsewhere.
  bool moved = false;
};

Welding weld_as_imported(const TerrainMesh& mesh, WeldedPoints& welded) {
  std::vector<bool> used(mesh.points.size());
  for (const TriangleIndices& t : mesh.triangles) {
    if (triangle_is_valid(mesh, t)) std::ranges::for_each(t, [&](std::uint32_t i) { used[i] = true; });
  }
  Welding welding{std::vector<Key>(mesh.points.size()), std::vector<WeldedCorners>(mesh.triangles.size())};
  std::vector<bool> taken;
  for (std::size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) continue;
    const Key key = welding.keys[i] = welded.weld(mesh.points[i]);
    if (key >= taken.size()) taken.resize(key + 1);
    welding.shared = welding.shared || taken[key];
    welding.moved = welding.moved || welded.position(key) != mesh.points[i];
    taken[key] = true;
  }
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    const TriangleIndices& t = mesh.triangles[k];
    if (triangle_is_valid(mesh, t)) welding.corners[k] = {welding.keys[t[0]], welding.keys[t[1]], welding.keys[t[2]]};
  }
  return welding;
}

/// Whether the corners run in the order of their sorted keys, turned about, or the other way.
bool runs_forward(const WeldedCorners& keys) {
  const std::size_t low = std::ranges::min_element(keys) - keys.begin();
  return keys[(low + 1) % 3] < keys[(low + 2) % 3];
}

/// The mesh without the triangles that welding presses flat: one whose corners meet, and two that come to share their
/// three corners from either side, a fold between them. None when there is none.
std::optional<TerrainMesh> without_flattened(const TerrainMesh& mesh, const Welding& welding) {
  std::map<WeldedCorners, std::vector<std::size_t>> by_corners;
  std::vector<bool> kept(mesh.triangles.size(), true);
  bool dropped = false;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    if (!triangle_is_valid(mesh, mesh.triangles[k])) continue;
    WeldedCorners sorted = welding.corners[k];
    std::ranges::sort(sorted);
    if (std::ranges::adjacent_find(sorted) != sorted.end()) {
      kept[k] = false;
      dropped = true;
      continue;
    }
    std::vector<std::size_t>& same = by_corners[sorted];
    const auto against = std::ranges::find_if(same, [&](std::size_t other) {
      return kept[other] && runs_forward(welding.corners[other]) != runs_forward(welding.corners[k]);
    });
    if (against != same.end()) {
      kept[*against] = false;
      kept[k] = false;
      dropped = true;
    } else if (!same.empty()) {
      kept[k] = false;
      dropped = true;
    }
    same.push_back(k);
  }
  if (!dropped) return std::nullopt;
  return keep_triangles(mesh, kept);
}

/// A triangle seen from one of its corners: the side across it, from `from` to `to` in the triangle's own order.
struct Wedge {
  std::size_t triangle;
  std::uint32_t from;
  std::uint32_t to;
};

/// Where welding brings the fan around one point twice to another, the triangles of the fan between the two visits
/// run round a loop that leaves the point outside: a pocket, the sliver between the two welded points pressed flat
/// with the ground beyond it. Gives the mesh with the pocket's triangles put back as a fan from the other point over
/// that loop, or none where the fan holds no such pocket or the loop cannot be so filled.
std::optional<TerrainMesh> close_pocket(const TerrainMesh& mesh, const Welding& welding, Key centre, Key other) {
  const std::vector<Key>& keys = welding.keys;
  std::vector<Wedge> wedges;
  std::optional<Vec2> middle;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    if (!triangle_is_valid(mesh, mesh.triangles[k])) continue;
    for (std::size_t c = 0; c < 3; ++c) {
      if (welding.corners[k][c] != centre) continue;
      wedges.push_back({k, mesh.triangles[k][(c + 1) % 3], mesh.triangles[k][(c + 2) % 3]});
      // The centre stands where one of its points does; the others lie within the tolerance.
      if (!middle) middle = mesh.points[mesh.triangles[k][c]].xy();
    }
  }
  const auto at = [&](std::uint32_t point) { return mesh.points[point].xy(); };
  const auto angle = [&](const Wedge& w) {
    const Vec2 a = at(w.from) - *middle;
    const Vec2 b = at(w.to) - *middle;
    return std::atan2(cross(a, b), dot(a, b));
  };
  for (const Wedge& start : wedges) {
    if (keys[start.from] != other) continue;
    std::vector<Wedge> chain{start};
    while (keys[chain.back().to] != other && chain.size() <= wedges.size()) {
      const auto next =
          std::ranges::find_if(wedges, [&](const Wedge& w) { return keys[w.from] == keys[chain.back().to]; });
      if (next == wedges.end()) return std::nullopt;
      chain.push_back(*next);
    }
    if (keys[chain.back().to] != other || chain.size() < 3) continue;
    double turned = 0;
    double area = 0;
    for (const Wedge& w : chain) {
      turned += angle(w);
      area += cross(at(w.from), at(w.to));
    }
    // The fan around the centre turns once; the pocket turns out and back.
    if (!(std::abs(turned) < kPi)) continue;
    std::vector<bool> kept(mesh.triangles.size(), true);
    for (const Wedge& w : chain) kept[w.triangle] = false;
    TerrainMesh closed = keep_triangles(mesh, kept);
    const std::uint32_t apex = start.from;
    for (std::size_t i = 1; i + 1 < chain.size(); ++i) {
      const TriangleIndices triangle{apex, chain[i].from, chain[i].to};
      const double turn = cross(at(triangle[1]) - at(apex), at(triangle[2]) - at(apex));
      if (!(std::abs(turn) > 1e-12) || (turn > 0) != (area > 0)) return std::nullopt;
      closed.triangles.push_back(triangle);
      closed.triangle_attrs.push_back(terrain_triangle_attrs(mesh, chain[i].triangle));
      closed.triangle_faces.push_back(terrain_triangle_face(mesh, chain[i].triangle));
    }
    return closed;
  }
  return std::nullopt;
}

/// The mesh with one pocket closed where a side bounds more than two faces, counting those that stay in the container
/// along it; none when every side bounds at most two. Fails where a side bounds more and closes no pocket.
ModelResult<std::optional<TerrainMesh>> with_a_pocket_closed(const Entities& entities, const TerrainMesh& mesh,
                                                             const Welding& welding, const WeldedPoints& welded) {
  std::map<std::pair<Key, Key>, std::size_t> uses;
  for (std::size_t k = 0; k < mesh.triangles.size(); ++k) {
    if (!triangle_is_valid(mesh, mesh.triangles[k])) continue;
    const WeldedCorners& c = welding.corners[k];
    for (std::size_t i = 0; i < 3; ++i) ++uses[std::minmax(c[i], c[(i + 1) % 3])];
  }
  for (const auto& [side, count] : uses) {
    std::size_t faces = count;
    const std::optional<VertexId> a = welded.vertex(side.first);
    const std::optional<VertexId> b = welded.vertex(side.second);
    if (a && b) {
      if (const std::optional<EdgeId> edge = edge_between(entities, *a, *b))
        faces += entities.edges.at(*edge).faces.size();
    }
    if (faces <= 2) continue;
    if (faces == 4 && count == 4) {
      if (auto closed = close_pocket(mesh, welding, side.first, side.second)) return closed;
      if (auto closed = close_pocket(mesh, welding, side.second, side.first)) return closed;
    }
    return fail(ModelError::degenerate("the edited terrain would fold onto itself"));
  }
  return std::nullopt;
}

/// The mesh as the import will take it into the container, its points welded onto the container's vertices within
/// the tolerance and onto each other. Where new heights bring points that near, the triangles that welding presses
/// flat are left out, and pockets closed. None when the import takes the mesh as it is.
ModelResult<std::optional<TerrainMesh>> welded_for_import(Entities& entities, const TerrainMesh& given) {
  std::optional<TerrainMesh> changed;
  for (;;) {
    const TerrainMesh& mesh = changed ? *changed : given;
    WeldedPoints welded(entities, mesh.points.size());
    const Welding welding = weld_as_imported(mesh, welded);
    // Where every point stays where it is, the import joins the mesh to the container only at the rim's own vertices.
    if (!welding.shared && !welding.moved) return changed;
    std::optional<TerrainMesh> next = welding.shared ? without_flattened(mesh, welding) : std::nullopt;
    if (!next) next = QM_TRY(with_a_pocket_closed(entities, mesh, welding, welded));
    if (!next) return changed;
    changed = std::move(next);
  }
}

}  // namespace

ModelResult<TerrainMesh> terrain_mesh_from_faces(const Entities& entities, std::span<const FaceId> faces) {
  TerrainMesh mesh;
  if (faces.empty() || entities.faces.empty()) return mesh;
  PointMap points(entities, mesh);
  for (const FaceId id : faces) {
    if (const Face* face = entities.faces.get(id)) QM_TRY(gather_face(entities, id, *face, points, mesh));
  }
  return mesh;
}

ModelResult<std::vector<FaceId>> replace_terrain_faces(Entities& entities, std::span<const FaceId> old_faces,
                                                       const TerrainMesh& mesh) {
  return run_edit(entities, [&]() -> ModelResult<std::vector<FaceId>> {
    std::set<EdgeId> edges;
    for (const FaceId id : old_faces) {
      const std::optional<Face> removed = remove_face(entities, id);
      if (!removed) continue;
      for_each_use(*removed, [&](const EdgeUse& use) { edges.insert(use.edge); });
    }
    std::set<VertexId> vertices;
    for (const EdgeId id : edges) {
      const Edge* edge = entities.edges.get(id);
      if (!edge || !edge->faces.empty()) continue;
      const std::array ends = edge->v;
      remove_edge(entities, id);
      vertices.insert(ends.begin(), ends.end());
    }
    for (const VertexId vertex : vertices) remove_vertex_if_unused(entities, vertex);

    const std::optional<TerrainMesh> welded = QM_TRY(welded_for_import(entities, mesh));
    const IndexedMesh geometry = terrain_geometry(welded ? *welded : mesh);
    // The triangles fill the hole that the old faces leave, and the rim's vertices are where they join the rest: a side
    // that passes a neighbouring edge within the tolerance, as across a steep sliver, is not drawn onto it.
    const MeshImportResult imported = QM_TRY(import_indexed_mesh(entities, geometry, Meeting::AtWeldedVertices));
    std::vector<FaceId> made;
    for (const FaceOutcome& face : imported.faces) {
      // A triangle the import cannot keep would leave a hole where its old face was.
      if (!face) return fail(ModelError::degenerate("a triangle of the edited terrain is too small to keep"));
      made.push_back(*face);
    }
    std::ranges::sort(made);
    made.erase(std::ranges::unique(made).begin(), made.end());
    return made;
  });
}

ModelResult<std::vector<FaceId>> replace_gathered_faces(Entities& entities, const TerrainMesh& gathered,
                                                        const TerrainMesh& edited) {
  return replace_terrain_faces(entities, terrain_source_faces(gathered), edited);
}

std::vector<FaceId> faces_with_edge_neighbours(const Entities& entities, std::span<const FaceId> faces) {
  std::set<FaceId> found;
  for (const FaceId id : faces) {
    if (entities.faces.contains(id)) found.insert(id);
  }
  for (const FaceId id : faces) {
    const Face* face = entities.faces.get(id);
    if (!face) continue;
    for_each_use(*face, [&](const EdgeUse& use) {
      if (const Edge* edge = entities.edges.get(use.edge)) found.insert(edge->faces.begin(), edge->faces.end());
    });
  }
  return {found.begin(), found.end()};
}

ModelResult<> shift_vertices_vertically(Entities& entities, const VerticalShift& shift) {
  std::set<VertexId> vertices;
  std::vector<std::pair<VertexId, Vec3>> moves;
  for (const auto& [id, vertex] : entities.vertices) {
    const std::optional<double> change = shift(vertex.position);
    if (!change || !std::isfinite(*change) || *change == 0) continue;
    const Vec3 moved{vertex.position.x, vertex.position.y, vertex.position.z + *change};
    QM_TRY(require_point(moved));
    vertices.insert(id);
    moves.emplace_back(id, moved);
  }
  if (moves.empty()) return {};
  return run_edit(entities, [&] { return move_terrain_points(entities, vertices, moves); });
}

}  // namespace qm
