/*
 * Adds points to a terrain mesh and re-cuts the triangles around them so that sides still meet end
 * to end. A single point goes to the triangle under it and becomes a raised corner, a split side
 * or a fan of three. Refinement first makes one midpoint for each side of the chosen triangles,
 * then rebuilds the whole triangle list, cutting each triangle by how many of its sides have a
 * midpoint. Where sides are split, the triangles are taken out and added back with their
 * attributes, after the new points exist.
 */
#include "model/terrain/mesh_refinement.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

/// The triangles, their attributes and sources, taken out of the mesh to be added back.
struct TakenTriangles {
  // The three lists run in parallel: entry k of each belongs to the same triangle.
  std::vector<TriangleIndices> triangles;
  std::vector<FaceAttrs> attrs;
  std::vector<std::optional<FaceId>> faces;
};

TakenTriangles take_triangles(TerrainMesh& mesh) {
  TakenTriangles taken{std::move(mesh.triangles), std::move(mesh.triangle_attrs), std::move(mesh.triangle_faces)};
  // Padding gives triangles without an entry default attributes and no face, so index k is valid
  // in all three lists.
  taken.attrs.resize(taken.triangles.size());
  taken.faces.resize(taken.triangles.size());
  mesh.triangles.clear();
  mesh.triangle_attrs.clear();
  mesh.triangle_faces.clear();
  // A point added to a polygon's triangle need not lie in its plane: the triangles come back as faces alone.
  mesh.triangle_polygons.clear();
  return taken;
}

/// Gives the halves of the side (a, b) the side's attributes.
void split_side_attrs(TerrainMesh& mesh, std::uint32_t a, std::uint32_t b, std::uint32_t middle) {
  // The attributes are copied before the map is written, so adding the two halves cannot disturb
  // them.
  const EdgeAttrs attrs = terrain_edge_attrs(mesh, a, b);
  mesh.edge_attrs[terrain_pair(a, middle)] = attrs;
  mesh.edge_attrs[terrain_pair(b, middle)] = attrs;
}

ModelResult<std::uint32_t> split_side(TerrainMesh& mesh, std::uint32_t a, std::uint32_t b, const Vec3& point) {
  const std::uint32_t n = QM_TRY(add_terrain_point(mesh, point));
  split_side_attrs(mesh, a, b, n);
  const TakenTriangles taken = take_triangles(mesh);
  // Neighbours of the same winding run along a shared side in opposite directions, so the side is
  // compared as a pair rather than by its first corner.
  const auto is_side = [&](std::uint32_t p, std::uint32_t q) { return terrain_pair(p, q) == terrain_pair(a, b); };
  for (std::size_t k = 0; k < taken.triangles.size(); ++k) {
    const auto [A, B, C] = taken.triangles[k];
    const FaceAttrs& attrs = taken.attrs[k];
    const std::optional<FaceId> face = taken.faces[k];
    if (is_side(A, B)) {
      // Putting n between the side's ends keeps the winding: for side (1, 2), triangle {1, 2, 5}
      // becomes {1, n, 5} and {n, 2, 5}, and its neighbour {2, 1, 7} becomes {2, n, 7} and {n, 1,
      // 7}.
      QM_TRY(add_terrain_triangle(mesh, {A, n, C}, attrs, face));
      QM_TRY(add_terrain_triangle(mesh, {n, B, C}, attrs, face));
    } else if (is_side(B, C)) {
      QM_TRY(add_terrain_triangle(mesh, {B, n, A}, attrs, face));
      QM_TRY(add_terrain_triangle(mesh, {n, C, A}, attrs, face));
    } else if (is_side(C, A)) {
      QM_TRY(add_terrain_triangle(mesh, {C, n, B}, attrs, face));
      QM_TRY(add_terrain_triangle(mesh, {n, A, B}, attrs, face));
    } else {
      QM_TRY(add_terrain_triangle(mesh, {A, B, C}, attrs, face));
    }
  }
  return n;
}

}  // namespace

ModelResult<std::uint32_t> insert_terrain_point(TerrainMesh& mesh, Vec2 position, double dz) {
  if (!is_finite(position) || !std::isfinite(dz)) return fail(ModelError::non_finite());
  const std::optional<TerrainLocation> found = locate_on_terrain(mesh, position);
  if (!found) return fail(ModelError::not_allowed("the point is not above the terrain"));
  if (found->triangle >= mesh.triangles.size()) return fail(ModelError::invalid_model("terrain triangle"));
  const TriangleIndices corners = mesh.triangles[found->triangle];
  if (!triangle_is_valid(mesh, corners)) return fail(ModelError::invalid_model("terrain point"));
  const auto [i0, i1, i2] = corners;
  const auto [w0, w1, w2] = found->weights;
  // Weights 0.5, 0.25, 0.25 on heights 0, 4, 8 with dz 1 give 2 + 1 + 0 + 1 = 4.
  const double z = w2 * mesh.points[i2].z + w1 * mesh.points[i1].z + w0 * mesh.points[i0].z + dz;

  // Corners are tried before sides, because a position at a corner also lies on two sides and
  // would split one of them into a sliver. The corner moves by dz from its own height, not to z.
  for (const std::uint32_t corner : corners) {
    if (distance(mesh.points[corner].xy(), position) <= kTolerance) {
      mesh.points[corner].z += dz;
      return corner;
    }
  }
  const Vec3 point = at_height(position, z);
  for (const auto& [a, b] : {std::pair{i1, i2}, std::pair{i2, i0}, std::pair{i0, i1}}) {
    if (point_segment_distance_2d(position, mesh.points[a].xy(), mesh.points[b].xy()) <= kTolerance) {
      return split_side(mesh, a, b, point);
    }
  }
  const std::uint32_t n = QM_TRY(add_terrain_point(mesh, point));
  const FaceAttrs attrs = terrain_triangle_attrs(mesh, found->triangle);
  const std::optional<FaceId> face = terrain_triangle_face(mesh, found->triangle);
  mesh.triangle_polygons.clear();
  // The first third takes over the old triangle's slot, and with it the attributes and face stored
  // at that index; the other two are appended with copies.
  mesh.triangles[found->triangle] = {i0, i1, n};
  QM_TRY(add_terrain_triangle(mesh, {i1, i2, n}, attrs, face));
  QM_TRY(add_terrain_triangle(mesh, {i2, i0, n}, attrs, face));
  return n;
}

ModelResult<std::size_t> refine_terrain_triangles(TerrainMesh& mesh, const std::set<std::size_t>& chosen) {
  TerrainSideMap midpoints;
  std::vector<TerrainPair> sides;
  for (const std::size_t t : chosen) {
    // The set is ascending, so once one index is past the end the rest are too.
    if (t >= mesh.triangles.size()) break;
    const auto [c0, c1, c2] = mesh.triangles[t];
    for (const TerrainPair& side : {terrain_pair(c0, c1), terrain_pair(c1, c2), terrain_pair(c2, c0)}) {
      // A side shared by two chosen triangles is new just once, so both get the same midpoint.
      // Until a point is made the entry holds -1.
      if (midpoints.try_emplace(terrain_pair_key(side), -1).second) sides.push_back(side);
    }
  }
  for (const auto& [a, b] : sides) {
    if (a >= mesh.points.size() || b >= mesh.points.size()) continue;
    const Vec3 middle = mesh.points[a] + (mesh.points[b] - mesh.points[a]) * 0.5;
    const std::uint32_t m = QM_TRY(add_terrain_point(mesh, middle));
    midpoints[terrain_pair_key({a, b})] = m;
    split_side_attrs(mesh, a, b, m);
  }

  const TakenTriangles taken = take_triangles(mesh);
  std::size_t split = 0;
  for (std::size_t k = 0; k < taken.triangles.size(); ++k) {
    const TriangleIndices& c = taken.triangles[k];
    const FaceAttrs& attrs = taken.attrs[k];
    const std::optional<FaceId> face = taken.faces[k];
    // Entry i of `m` is the midpoint of the side from c[i] to c[i + 1], wrapping round; the cuts
    // below rely on that order.
    const std::vector<std::optional<std::uint32_t>> m = triangle_neighbours(c, midpoints);
    const auto count = std::ranges::count_if(m, [](const auto& midpoint) { return midpoint.has_value(); });
    const auto add = [&](std::uint32_t p, std::uint32_t q, std::uint32_t r) {
      return add_terrain_triangle(mesh, {p, q, r}, attrs, face);
    };
    if (count == 0) {
      QM_TRY(add(c[0], c[1], c[2]));
      continue;
    }
    // Neighbours cut to match are counted too, and a triangle counts once however many parts it
    // gives.
    ++split;
    if (count == 1) {
      const std::size_t k1 = m[0] ? 0 : m[1] ? 1 : 2;
      const std::uint32_t M = *m[k1];
      QM_TRY(add(c[k1], M, c[(k1 + 2) % 3]));
      QM_TRY(add(M, c[(k1 + 1) % 3], c[(k1 + 2) % 3]));
    } else if (count == 2) {
      // `s` is the one side left whole. The corner opposite it is cut off as a triangle, and the
      // remaining quadrilateral ck, ck1, M1, M2 is halved along ck1 to M2.
      const std::size_t s = !m[0] ? 0 : !m[1] ? 1 : 2;
      const std::uint32_t ck = c[s];
      const std::uint32_t ck1 = c[(s + 1) % 3];
      const std::uint32_t ck2 = c[(s + 2) % 3];
      const std::uint32_t M1 = *m[(s + 1) % 3];
      const std::uint32_t M2 = *m[(s + 2) % 3];
      QM_TRY(add(M1, ck2, M2));
      QM_TRY(add(ck1, M1, M2));
      QM_TRY(add(ck1, M2, ck));
    } else {
      QM_TRY(add(c[0], *m[0], *m[2]));
      QM_TRY(add(c[1], *m[1], *m[0]));
      QM_TRY(add(c[2], *m[2], *m[1]));
      QM_TRY(add(*m[0], *m[1], *m[2]));
    }
  }
  return split;
}

}  // namespace qm
