#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "base/function_ref.h"
#include "geom/triangulate.h"
#include "geom/vec.h"
#include "io/import/flat_lists.h"
#include "io/import/triangle_soup.h"

namespace qm {

/// Two unit normals whose dot product is at least this belong to one flat surface.
inline constexpr double kCoplanarCosine = 0.999999;

/// Polygons made of triangles, one after the other in flat lists, so that a mesh of lone triangles makes no list of
/// its own for each.
class PlanarRegions {
 public:
  std::size_t size() const { return outers_.size(); }
  bool empty() const { return size() == 0; }

  /// Vertex indices, counter-clockwise seen from the side that the triangles face.
  std::span<const std::uint32_t> outer(std::size_t region) const { return outers_[region]; }
  std::size_t hole_count(std::size_t region) const { return hole_ends_[region] - first_hole(region); }
  /// Each clockwise.
  std::span<const std::uint32_t> hole(std::size_t region, std::size_t k) const {
    return holes_[first_hole(region) + k];
  }
  /// In the order in which they joined.
  std::span<const std::uint32_t> triangles(std::size_t region) const { return triangles_[region]; }

  void add(std::span<const std::uint32_t> outer, std::span<const std::vector<std::uint32_t>> holes,
           std::span<const std::uint32_t> triangles);

  /// The region of one triangle alone.
  void add_triangle(std::span<const TriangleIndices> triangles, std::uint32_t index);

  /// Appends the regions of `more`, whose triangles are numbered by their places in `numbers`.
  void append(const PlanarRegions& more, std::span<const std::uint32_t> numbers);

 private:
  std::size_t first_hole(std::size_t region) const { return region == 0 ? 0 : hole_ends_[region - 1]; }

  FlatLists outers_;
  FlatLists holes_;
  /// For each region, the end of its holes in `holes_`.
  std::vector<std::uint32_t> hole_ends_;
  FlatLists triangles_;
};

/// Whether two triangles may join across an edge that they run in opposite directions.
using JoinTest = std::function<bool(TriangleSide, TriangleSide)>;

/// Joins neighbouring triangles that lie in one plane and are wound alike. Each is measured against the first triangle
/// of its region, so a gentle curve does not creep in. A region whose outline touches itself stays as its triangles.
PlanarRegions merge_coplanar_triangles(std::span<const Vec3> positions, std::span<const TriangleIndices> triangles,
                                       const JoinTest& may_join = {});

/// The file's texture coordinates at a corner of a welded triangle, none where the file gives none.
using CornerCoordinates = FunctionRef<std::optional<Vec2>(std::uint32_t triangle, std::uint32_t corner)>;

/// Appends the flat regions of the welded triangles `members` to `regions`. Two triangles join only where their
/// coordinates agree at both ends of the side they share, so a texture seam stays an edge.
void append_seamless_regions(const WeldedSoup& soup, std::span<const std::uint32_t> members,
                             CornerCoordinates coordinates_at, PlanarRegions& regions);

}  // namespace qm
