#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>
#include <vector>

#include "geom/vec.h"
#include "model/terrain/terrain_mesh.h"

// The height of a terrain at a plan point. Among the triangles that hold the point in plan, the highest wins; of equal
// heights, the first found.

namespace qm {

/// A triangle and the weights of its corners at a point; they sum to 1 and none is below -1e-9.
struct TerrainLocation {
  std::size_t triangle = 0;
  std::array<double, 3> weights{};
};

/// The plane z = c + gx x + gy y of a triangle.
struct HeightPlane {
  double c = 0;
  double gx = 0;
  double gy = 0;
};

/// The plane of a triangle; none for one without plan area or with a corner out of range.
std::optional<HeightPlane> triangle_height_plane(const TerrainMesh& mesh, const TriangleIndices& triangle);

/// One plane for each triangle, as `triangle_height_plane` gives it.
std::vector<std::optional<HeightPlane>> triangle_height_planes(const TerrainMesh& mesh);

/// The unit normal of each triangle, by its corner order; none for one without area.
std::vector<std::optional<Vec3>> triangle_normals(const TerrainMesh& mesh);

/// The triangle under a plan point, by a scan of them all.
std::optional<TerrainLocation> locate_on_terrain(const TerrainMesh& mesh, Vec2 point);

/// The triangles filed by the cells of a square grid over their plan box, about one to a cell.
struct TriangleGrid {
  /// Row by row: cell (i, j) is at i + nx j.
  std::vector<std::vector<std::uint32_t>> cells;
  double min_x = 0;
  double min_y = 0;
  double cell = 1;
  std::uint32_t nx = 1;
  std::uint32_t ny = 1;

  std::uint32_t column(double x) const;
  std::uint32_t row(double y) const;
};

/// None when the mesh has no valid triangle or their box is not finite.
std::optional<TriangleGrid> build_triangle_grid(const TerrainMesh& mesh);

/// Appends the triangles of every cell that the plan box touches; a triangle in several cells comes once for each.
void triangle_grid_query(const TriangleGrid& grid, Vec2 low, Vec2 high, std::vector<std::uint32_t>& out);

/// Answers heights of one mesh, which must stay unchanged while the index is used. Queries may run at once.
class TerrainIndex {
 public:
  explicit TerrainIndex(const TerrainMesh& mesh);

  /// The triangle and its height at a plan point.
  std::optional<std::pair<std::uint32_t, double>> height(Vec2 point) const;

  const std::optional<TriangleGrid>& grid() const { return grid_; }

 private:
  const TerrainMesh& mesh_;
  std::vector<std::optional<HeightPlane>> planes_;
  std::optional<TriangleGrid> grid_;
};

}  // namespace qm
