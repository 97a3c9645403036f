#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/function_ref.h"
#include "geom/triangulate.h"
#include "geom/vec.h"
#include "io/import/triangle_soup.h"

namespace qm {

/// Two unit normals whose dot product is at least this belong to one flat surface.
inline constexpr double kCoplanarCosine = 0.999999;

/// A polygon made of triangles.
struct PlanarRegion {
  /// Vertex indices, counter-clockwise seen from the side that the triangles face.
  std::vector<std::uint32_t> outer;
  /// Each clockwise.
  std::vector<std::vector<std::uint32_t>> holes;
  /// In the order in which they joined.
  std::vector<std::uint32_t> triangles;
};

/// The region of one triangle alone.
PlanarRegion triangle_region(std::span<const TriangleIndices> triangles, std::uint32_t index);

/// Whether two triangles may join across an edge that they run in opposite directions.
using JoinTest = std::function<bool(TriangleSide, TriangleSide)>;

/// Joins neighbouring triangles that lie in one plane and are wound alike. Each is measured against the first triangle
/// of its region, so a gentle curve does not creep in. A region whose outline touches itself stays as its triangles.
std::vector<PlanarRegion> merge_coplanar_triangles(std::span<const Vec3> positions,
                                                   std::span<const TriangleIndices> triangles,
                                                   const JoinTest& may_join = {});

/// The file's texture coordinates at a corner of a welded triangle, none where the file gives none.
using CornerCoordinates = FunctionRef<std::optional<Vec2>(std::uint32_t triangle, std::uint32_t corner)>;

/// Appends the flat regions of the welded triangles `members` to `regions`. Two triangles join only where their
/// coordinates agree at both ends of the side they share, so a texture seam stays an edge.
void append_seamless_regions(const WeldedSoup& soup, std::span<const std::uint32_t> members,
                             CornerCoordinates coordinates_at, std::vector<PlanarRegion>& regions);

}  // namespace qm
