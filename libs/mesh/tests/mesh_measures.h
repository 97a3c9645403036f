#pragma once

#include "mesh/render_mesh.h"

namespace qm {

/// What the triangles enclose: positive when they are closed and look outward.
inline double mesh_volume(const RenderMesh& mesh) {
  double volume = 0;
  for (const MeshTriangle& triangle : mesh.triangles) {
    const auto [a, b, c] = triangle_positions(mesh, triangle);
    volume += dot(a, cross(b, c)) / 6;
  }
  return volume;
}

/// The area of the triangles, counted against those that do not wind about their face's normal.
inline double mesh_area(const RenderMesh& mesh) {
  double area = 0;
  for (const MeshTriangle& triangle : mesh.triangles) {
    const auto [a, b, c] = triangle_positions(mesh, triangle);
    area += dot(cross(b - a, c - a), to_vec3(mesh.faces[triangle.face].normal)) / 2;
  }
  return area;
}

}  // namespace qm
