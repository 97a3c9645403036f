#include "io/import/soup_faces.h"

#include <algorithm>
#include <array>
#include <iterator>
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

using Loop = std::span<const std::uint32_t>;

void for_each_region_loop(const PlanarRegions& regions, FunctionRef<void(Loop)> visit) {
  for (std::size_t region = 0; region < regions.size(); ++region) {
    visit(regions.outer(region));
    for (std::size_t k = 0; k < regions.hole_count(region); ++k) visit(regions.hole(region, k));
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

  void drop_straight_vertices(const PlanarRegions& regions) {
    std::vector<Neighbours> neighbours(positions_.size());
    for_each_region_loop(regions, [&](Loop loop) {
      for (std::uint32_t before = loop.back(); const std::uint32_t vertex : loop) {
        neighbours[vertex].add(before);
        neighbours[std::exchange(before, vertex)].add(vertex);
      }
    });
    for (std::uint32_t v = 0; v < neighbours.size(); ++v) {
      const auto [a, b] = neighbours[v].vertices;
      is_corner_[v] = neighbours[v].count != 2 || distance_from_side(v, a, b) > kStraightTolerance;
    }
    for_each_region_loop(regions, [&](Loop loop) { keep_shape(loop); });
  }

  Indices of(Loop loop) const {
    Indices corners;
    std::ranges::copy_if(loop, std::back_inserter(corners),
                         [&](std::uint32_t vertex) -> bool { return is_corner_[vertex]; });
    return corners;
  }

  /// Appends the corners of `loop` to `list`.
  void append_of(Loop loop, FlatLists& list) const {
    list.append_if(loop, [&](std::uint32_t vertex) -> bool { return is_corner_[vertex]; });
  }

  /// Calls `visit` with the vertices of each side of `loop`, from one corner to the next.
  void for_each_side(Loop given, FunctionRef<void(std::span<const std::uint32_t>)> visit) const {
    Indices loop(given.begin(), given.end());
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
  void keep_shape(Loop loop) {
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

/// The faces of the regions, without the vertices that are no corners, and the triangles of each region: what is
/// left of the regions once they have been measured.
class RegionFaces {
 public:
  RegionFaces(const PlanarRegions& regions, const Corners& corners) {
    std::size_t triangles = 0, corner_count = 0;
    for (std::size_t region = 0; region < regions.size(); ++region) {
      triangles += regions.triangles(region).size();
      corner_count += regions.outer(region).size();
    }
    triangles_.reserve(regions.size(), triangles);
    outers_.reserve(regions.size(), corner_count);
    hole_ends_.reserve(regions.size());
    for (std::size_t region = 0; region < regions.size(); ++region) {
      triangles_.append(regions.triangles(region));
      corners.append_of(regions.outer(region), outers_);
      for (std::size_t k = 0; k < regions.hole_count(region); ++k) corners.append_of(regions.hole(region, k), holes_);
      hole_ends_.push_back(static_cast<std::uint32_t>(holes_.size()));
    }
  }

  std::size_t size() const { return outers_.size(); }

  std::span<const std::uint32_t> triangles(std::size_t face) const { return triangles_[face]; }

  /// Fills the loops of `into`, whose lists keep their room.
  void loops(std::size_t face, IndexedFace& into) const {
    const std::span<const std::uint32_t> outer = outers_[face];
    into.outer.assign(outer.begin(), outer.end());
    const std::size_t first_hole = face == 0 ? 0 : hole_ends_[face - 1];
    into.holes.resize(hole_ends_[face] - first_hole);
    for (std::size_t i = 0; i < into.holes.size(); ++i) {
      const std::span<const std::uint32_t> hole = holes_[first_hole + i];
      into.holes[i].assign(hole.begin(), hole.end());
    }
  }

  /// Marks the positions that the faces name.
  void mark_used(std::vector<bool>& used) const {
    for (const std::uint32_t index : outers_.values()) used[index] = true;
    for (const std::uint32_t index : holes_.values()) used[index] = true;
  }

 private:
  FlatLists triangles_;
  FlatLists outers_;
  FlatLists holes_;
  /// For each face, the end of its holes in `holes_`.
  Indices hole_ends_;
};

/// A line for each side of the regions that runs along `soft_edges`, which is sorted.
std::vector<IndexedEdge> soft_lines(const PlanarRegions& regions, const Corners& corners,
                                    std::span<const VertexPair> soft_edges) {
  std::vector<IndexedEdge> lines;
  if (soft_edges.empty()) return lines;
  EdgeAttrs soft;
  soft.soft = soft.smooth = true;
  const auto is_hard = [&](auto a, auto b) { return !std::ranges::binary_search(soft_edges, vertex_pair(a, b)); };
  for_each_region_loop(regions, [&](Loop loop) {
    corners.for_each_side(loop, [&](std::span<const std::uint32_t> side) {
      if (std::ranges::adjacent_find(side, is_hard) == side.end()) lines.push_back({soft, side.front(), side.back()});
    });
  });
  return lines;
}

/// A face for each region, still without attributes, and a line for each soft side.
IndexedMesh region_mesh(std::span<const Vec3> positions, const PlanarRegions& regions, const Corners& corners,
                        std::span<const VertexPair> soft_edges) {
  IndexedMesh mesh{{positions.begin(), positions.end()}, {}, soft_lines(regions, corners, soft_edges)};
  mesh.faces.reserve(regions.size());
  for (std::size_t region = 0; region < regions.size(); ++region) {
    IndexedFace& face = mesh.faces.emplace_back();
    face.outer = corners.of(regions.outer(region));
    for (std::size_t k = 0; k < regions.hole_count(region); ++k)
      face.holes.push_back(corners.of(regions.hole(region, k)));
  }
  return mesh;
}

}  // namespace

ModelResult<> add_soup_faces(Entities& entities, const WeldedSoup& soup, PlanarRegions regions, RegionAttrs attrs_of,
                             std::span<const VertexPair> soft_edges, ImportCounters& counters) {
  Corners corners(soup.positions);
  corners.drop_straight_vertices(regions);
  const RegionFaces faces(regions, corners);
  const std::vector<IndexedEdge> lines = soft_lines(regions, corners, soft_edges);
  std::exchange(regions, {});

  std::vector<bool> used(soup.positions.size());
  faces.mark_used(used);
  for (const IndexedEdge& line : lines) used[line.a] = used[line.b] = true;
  // The faces are made a run at a time, into lists that each run uses again.
  std::vector<IndexedFace> room;
  const auto runs = [&](std::size_t first, std::size_t count) {
    room.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
      faces.loops(first + i, room[i]);
      room[i].attrs = attrs_of(faces.triangles(first + i));
    }
    return std::span<const IndexedFace>(room);
  };
  const std::vector<FaceFate> made =
      QM_TRY(import_face_runs(entities, soup.positions, faces.size(), runs, lines, used, Spacing::Apart)).faces;

  PlanarRegions pieces;
  std::vector<FaceAttrs> piece_attrs;
  for (std::size_t i = 0; i < made.size(); ++i) {
    if (made[i] == FaceFate::Made) continue;
    const std::span<const std::uint32_t> triangles = faces.triangles(i);
    if (triangles.size() == 1) {
      ++counters.degenerate_faces;
      continue;
    }
    for (const std::uint32_t triangle : triangles) pieces.add_triangle(soup.triangles, triangle);
    piece_attrs.resize(pieces.size(), attrs_of(triangles));
  }
  if (pieces.empty()) return {};
  IndexedMesh retry = region_mesh(soup.positions, pieces, Corners(soup.positions), soft_edges);
  for (std::size_t i = 0; i < pieces.size(); ++i) retry.faces[i].attrs = piece_attrs[i];
  QM_TRY(add_import_mesh(entities, std::move(retry), counters));
  return {};
}

}  // namespace qm
