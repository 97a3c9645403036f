#include "io/import/soup_faces.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/edit/import.h"

namespace qm {
namespace {

using Indices = std::vector<std::uint32_t>;

/// Inches. A vertex this near the line between its two neighbours is no corner.
constexpr double kStraightTolerance = 1e-5;

void for_each_region_loop(std::span<const PlanarRegion> regions, FunctionRef<void(const Indices&)> visit) {
  for (const PlanarRegion& region : regions) {
    visit(region.outer);
    for (const Indices& hole : region.holes) visit(hole);
  }
}

/// The first two vertices that a vertex is joined to, and whether there are more.
struct Neighbours {
  std::array<std::uint32_t, 2> vertices{};
  std::uint32_t count = 0;

  void add(std::uint32_t vertex) {
    if (count > 2 || std::ranges::count(std::span(vertices).first(count), vertex) > 0) return;
    if (count < 2) vertices[count] = vertex;
    ++count;
  }
};

/// Which vertices are corners of the regions. It is settled for each vertex, so all its loops agree.
class Corners {
 public:
  /// Every vertex is one.
  explicit Corners(std::span<const Vec3> positions) : positions_(positions), is_corner_(positions.size(), true) {}

  void drop_straight_vertices(std::span<const PlanarRegion> regions) {
    std::vector<Neighbours> neighbours(positions_.size());
    for_each_region_loop(regions, [&](const Indices& loop) {
      for (std::uint32_t before = loop.back(); const std::uint32_t vertex : loop) {
        neighbours[vertex].add(before);
        neighbours[std::exchange(before, vertex)].add(vertex);
      }
    });
    for (std::uint32_t v = 0; v < neighbours.size(); ++v) {
      const auto [a, b] = neighbours[v].vertices;
      is_corner_[v] = neighbours[v].count != 2 || distance_from_side(v, a, b) > kStraightTolerance;
    }
    for_each_region_loop(regions, [&](const Indices& loop) { keep_shape(loop); });
  }

  Indices of(Indices loop) const {
    std::erase_if(loop, [&](std::uint32_t vertex) { return !is_corner_[vertex]; });
    return loop;
  }

  /// Calls `visit` with the vertices of each side of `loop`, from one corner to the next.
  void for_each_side(Indices loop, FunctionRef<void(std::span<const std::uint32_t>)> visit) const {
    const auto is_corner = [&](std::uint32_t vertex) -> bool { return is_corner_[vertex]; };
    std::ranges::rotate(loop, std::ranges::find_if(loop, is_corner));
    loop.push_back(loop.front());
    for (auto from = loop.begin(); from + 1 != loop.end();) {
      const auto to = std::find_if(from + 1, loop.end() - 1, is_corner);
      visit({std::exchange(from, to), to + 1});
    }
  }

 private:
  double distance_from_side(std::uint32_t vertex, std::uint32_t a, std::uint32_t b) const {
    return point_segment_distance(positions_[vertex], positions_[a], positions_[b]);
  }

  /// Puts back the vertices without which the loop would collapse, and those of a curve so fine that each looks
  /// straight.
  void keep_shape(const Indices& loop) {
    const auto keep = [&](std::span<const std::uint32_t> vertices) {
      for (const std::uint32_t vertex : vertices) is_corner_[vertex] = true;
    };
    const std::size_t corners = std::ranges::count_if(loop, [&](std::uint32_t v) -> bool { return is_corner_[v]; });
    if (corners == loop.size()) return;
    if (corners < 3) return keep(loop);
    for_each_side(loop, [&](std::span<const std::uint32_t> side) {
      const auto strays = [&](std::uint32_t v) {
        return distance_from_side(v, side.front(), side.back()) > kTolerance;
      };
      if (std::ranges::any_of(side, strays)) keep(side);
    });
  }

  std::span<const Vec3> positions_;
  std::vector<bool> is_corner_;
};

/// The triangles of each region, in one list.
class RegionTriangles {
 public:
  explicit RegionTriangles(std::span<const PlanarRegion> regions) {
    std::size_t count = 0;
    for (const PlanarRegion& region : regions) count += region.triangles.size();
    triangles_.reserve(count);
    ends_.reserve(regions.size());
    for (const PlanarRegion& region : regions) {
      triangles_.insert(triangles_.end(), region.triangles.begin(), region.triangles.end());
      ends_.push_back(static_cast<std::uint32_t>(triangles_.size()));
    }
  }

  std::span<const std::uint32_t> operator[](std::size_t region) const {
    const std::size_t begin = region == 0 ? 0 : ends_[region - 1];
    return std::span(triangles_).subspan(begin, ends_[region] - begin);
  }

 private:
  Indices triangles_;
  Indices ends_;
};

/// A face for each region, still without attributes, and a line for each soft side.
IndexedMesh region_mesh(std::span<const Vec3> positions, std::span<const PlanarRegion> regions, const Corners& corners,
                        std::span<const VertexPair> soft_edges) {
  IndexedMesh mesh{{positions.begin(), positions.end()}, {}, {}};
  mesh.faces.reserve(regions.size());
  for (const PlanarRegion& region : regions) {
    IndexedFace& face = mesh.faces.emplace_back();
    face.outer = corners.of(region.outer);
    for (const Indices& hole : region.holes) face.holes.push_back(corners.of(hole));
  }
  if (soft_edges.empty()) return mesh;

  EdgeAttrs soft;
  soft.soft = soft.smooth = true;
  const auto is_hard = [&](auto a, auto b) { return !std::ranges::binary_search(soft_edges, vertex_pair(a, b)); };
  for_each_region_loop(regions, [&](const Indices& loop) {
    corners.for_each_side(loop, [&](std::span<const std::uint32_t> side) {
      if (std::ranges::adjacent_find(side, is_hard) == side.end())
        mesh.edges.push_back({soft, side.front(), side.back()});
    });
  });
  return mesh;
}

}  // namespace

ModelResult<> add_soup_faces(Entities& entities, const WeldedSoup& soup, std::vector<PlanarRegion> regions,
                             FunctionRef<FaceAttrs(const PlanarRegion&)> attrs_of,
                             std::span<const VertexPair> soft_edges, ImportCounters& counters) {
  Corners corners(soup.positions);
  corners.drop_straight_vertices(regions);
  IndexedMesh mesh = region_mesh(soup.positions, regions, corners, soft_edges);
  for (std::size_t i = 0; i < regions.size(); ++i) mesh.faces[i].attrs = attrs_of(regions[i]);
  // Only the triangles of each region are asked for again, for a face that the model refuses.
  RegionTriangles triangles_of(regions);
  std::exchange(regions, {});
  const MeshImportResult added = QM_TRY(import_indexed_mesh(entities, mesh));

  std::vector<PlanarRegion> pieces;
  std::vector<const FaceAttrs*> piece_attrs;
  for (std::size_t i = 0; i < added.faces.size(); ++i) {
    if (added.faces[i]) continue;
    const std::span<const std::uint32_t> triangles = triangles_of[i];
    if (triangles.size() == 1) {
      ++counters.degenerate_faces;
      continue;
    }
    for (const std::uint32_t triangle : triangles) pieces.push_back(triangle_region(soup.triangles, triangle));
    piece_attrs.resize(pieces.size(), &mesh.faces[i].attrs);
  }
  if (pieces.empty()) return {};
  IndexedMesh retry = region_mesh(soup.positions, pieces, Corners(soup.positions), soft_edges);
  for (std::size_t i = 0; i < pieces.size(); ++i) retry.faces[i].attrs = *piece_attrs[i];
  QM_TRY(add_import_mesh(entities, std::move(retry), counters));
  return {};
}

}  // namespace qm
