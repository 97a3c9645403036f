#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <utility>
#include <vector>

#include "base/function_ref.h"
#include "geom/triangulate.h"
#include "geom/vec.h"
#include "io/import/import_mesh.h"

// Loose triangles, each with corners of its own, made into a mesh with shared vertices.
namespace qm {

/// The most triangles that one file may hold.
inline constexpr std::size_t kMaxFileTriangles = 20'000'000;

struct WeldedSoup {
  /// Each further than `kTolerance` from all others.
  std::vector<Vec3> positions;
  /// In their order of arrival, each with its corners in their order.
  std::vector<TriangleIndices> triangles;
  /// Which of the loose triangles each one was.
  std::vector<std::uint32_t> sources;
};

/// Welds `count` triangles, at most `kMaxFileTriangles`. One that collapses or has a corner out of range is counted and
/// dropped; one that repeats another, whichever way round, is just dropped.
WeldedSoup weld_soup(std::size_t count, FunctionRef<std::array<Vec3, 3>(std::size_t)> corners_of,
                     ImportCounters& counters);

/// The unit normal; none when the triangle has no area.
std::optional<Vec3> triangle_normal(std::span<const Vec3> positions, const TriangleIndices& triangle);

/// Two vertices, the lower index first.
using VertexPair = std::pair<std::uint32_t, std::uint32_t>;

inline VertexPair vertex_pair(std::uint32_t a, std::uint32_t b) { return {std::min(a, b), std::max(a, b)}; }

/// The side of a triangle that runs from `corner` to the next.
struct TriangleSide {
  std::uint32_t triangle = 0;
  std::uint32_t corner = 0;

  std::uint32_t next_corner() const { return (corner + 1) % 3; }
};

/// An edge that is a side of exactly two triangles.
struct SharedEdge {
  VertexPair ends;
  std::array<TriangleSide, 2> sides;
};

/// The shared edges of `triangles`, ordered by their ends.
std::vector<SharedEdge> shared_edges(std::span<const TriangleIndices> triangles);

}  // namespace qm
