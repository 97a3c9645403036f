#include "geom/delaunay.h"

#include <algorithm>
#include <cstdint>
#include <iterator>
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

/// The directions of the sweep, in the order in which they are tried. A long line of points that the sweep meets all at
/// once, as in a fine regular grid, takes flips by the square of its length; no such line lies across a golden slope.
constexpr GridPoint kSweepDirections[]{{1, 0}, {1597, 987}};

/// The distinct grid points of the input, in the order of a sweep, and how they map to and from input indices.
struct Vertices {
  std::vector<GridPoint> points;
  std::vector<std::uint32_t> first_input;
  std::vector<std::uint32_t> of_input;
};

Vertices merge_on_grid(std::span<const Vec2> points, const IntegerGrid& grid, GridPoint direction) {
  std::vector<std::pair<GridPoint, std::uint32_t>> sorted;
  sorted.reserve(points.size());
  for (std::uint32_t index = 0; index < points.size(); ++index) sorted.emplace_back(grid.snap(points[index]), index);
  std::ranges::sort(sorted, {}, [direction](const auto& entry) {
    const auto& [point, index] = entry;
    return std::tuple(dot(point, direction), cross(direction, point), index);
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
    const bool inserted = from < vertices.of_input.size() && to < vertices.of_input.size() &&
                          mesh.insert_constraint(vertices.of_input[from], vertices.of_input[to]);
    if (!inserted) ++result.failed_constraints;
  }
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

  for (const GridPoint& direction : kSweepDirections) {
    const Vertices vertices = merge_on_grid(points, *grid, direction);
    DelaunayMesh mesh(vertices.points, constraints.size());
    if (mesh.empty()) break;
    if (mesh.has_budget() || &direction == std::end(kSweepDirections) - 1)
      return constrain(mesh, vertices, constraints);
  }
  return DelaunayResult{};
}

}  // namespace qm
