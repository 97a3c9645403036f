/*
 * Rounds the points to an integer grid, merges those that coincide, lets a `DelaunayMesh`
 * triangulate the rest and work the constraints in, and translates the corners back to input
 * indices. Too much input or a coordinate that is not finite is an error; points that span no area
 * give an empty result.
 */
#include "geom/delaunay.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "geom/aabb.h"
#include "geom/delaunay_mesh.h"
#include "geom/integer_grid.h"
#include "geom/polygon.h"

namespace qm {
namespace {

/// With no coordinate much above 2^26, the in-circle test fits 128 bits.
constexpr int kGridBits = 26;

/// The distinct grid points of the input, sorted by x and then y, and how they map to and from input indices.
struct Vertices {
  std::vector<GridPoint> points;
  std::vector<std::uint32_t> first_input;
  std::vector<std::uint32_t> of_input;
};

// The mesh's sweep needs this order and no duplicates, as it takes each new vertex to see the one
// before it.
Vertices merge_on_grid(std::span<const Vec2> points, const IntegerGrid& grid) {
  std::vector<std::pair<GridPoint, std::uint32_t>> sorted;
  sorted.reserve(points.size());
  for (std::uint32_t index = 0; index < points.size(); ++index) sorted.emplace_back(grid.snap(points[index]), index);
  std::ranges::sort(sorted, {}, [](const auto& entry) {
    const auto& [point, index] = entry;
    // The index breaks ties, so the earliest input leads its group. Inputs that snap to (5,5),
    // (0,0), (5,5) give the points (0,0), (5,5), with `first_input` 1, 0 and `of_input` 1, 0, 1.
    return std::tuple(point.x, point.y, index);
  });

  Vertices vertices{.of_input = std::vector<std::uint32_t>(points.size())};
  for (const auto& [point, index] : sorted) {
    if (vertices.points.empty() || vertices.points.back() != point) {
      vertices.points.push_back(point);
      vertices.first_input.push_back(index);
    }
    vertices.of_input[index] = static_cast<std::uint32_t>(vertices.points.size() - 1);
  }
  return vertices;
}

DelaunayResult constrain(DelaunayMesh& mesh, const Vertices& vertices,
                         std::span<const DelaunayConstraint> constraints) {
  DelaunayResult result;
  for (const auto [from, to] : constraints) {
    // The range tests guard the lookups after them. Ends that merged into one vertex count as
    // inserted, as there is nothing to do.
    const bool inserted = from < vertices.of_input.size() && to < vertices.of_input.size() &&
                          mesh.insert_constraint(vertices.of_input[from], vertices.of_input[to]);
    if (!inserted) ++result.failed_constraints;
  }
  // Read only now, because inserting constraints flips edges.
  result.triangles = mesh.triangles();
  for (TriangleIndices& triangle : result.triangles) {
    for (std::uint32_t& corner : triangle) corner = vertices.first_input[corner];
  }
  return result;
}

}  // namespace

Result<DelaunayResult, GeomError> delaunay_triangulate(std::span<const Vec2> points,
                                                       std::span<const DelaunayConstraint> constraints) {
  if (points.size() > kMaxDelaunayPoints || constraints.size() > kMaxDelaunayConstraints) {
    return fail(GeomError::TooLarge);
  }
  if (!all_finite(points)) return fail(GeomError::NonFinite);
  const auto grid = IntegerGrid::covering(aabb_of(points), kGridBits);
  if (!grid) return DelaunayResult{};

  const Vertices vertices = merge_on_grid(points, *grid);
  DelaunayMesh mesh(vertices.points, constraints.size());
  if (mesh.empty()) return DelaunayResult{};
  return constrain(mesh, vertices, constraints);
}

}  // namespace qm
