/*
 * Answers which triangle lies over a plan point and how high it is there. A `TerrainIndex` works
 * out the height planes and a grid of triangle numbers once; a query then reads one cell, tests
 * the triangles filed there and evaluates their planes. Filing and queries turn coordinates into
 * cells through the same `column` and `row`, so they agree on where a place belongs. Triangles
 * with bad corners are passed over but still count in the numbering, so one index fits the mesh,
 * the planes and the normals.
 */
#include "model/terrain/terrain_index.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>

#include "geom/aabb.h"

namespace qm {
namespace {

constexpr std::uint32_t kMaxGridSide = 2048;

/// A triangle whose box reaches more cells than this is filed only in those along it, row by row: a long sliver
/// across the grid, as between a far corner and a finely sampled outline, would fill its whole box.
constexpr std::uint32_t kMaxBoxCells = 64;

// Values beyond either end go to the nearest slot, and NaN goes to 0. The clamp is done on the
// double because casting one out of range is undefined. With low 0, cell 5 and 11 slots, 12 gives
// 2, -3 gives 0 and 99 gives 10.
std::uint32_t grid_slot(double value, double low, double cell, std::uint32_t count) {
  const double slot = std::floor((value - low) / cell);
  if (!(slot > 0)) return 0;
  return static_cast<std::uint32_t>(std::min(slot, static_cast<double>(count - 1)));
}

/// The least and greatest x of the triangle's part between two heights; the first is above the second when it has
/// none there.
std::pair<double, double> span_between(const std::array<Vec2, 3>& corners, double low, double high) {
  double from = kInfinity;
  double to = -kInfinity;
  const auto take = [&](double x) {
    from = std::min(from, x);
    to = std::max(to, x);
  };
  // The extremes lie at corners between the heights or where a side crosses one of them. For (0,
  // 0), (10, 0), (0, 10) between 2 and 4, the crossings are at x = 0, 8 and 6, so the span is 0 to
  // 8.
  for (int k = 0; k < 3; ++k) {
    const Vec2 p = corners[k];
    const Vec2 q = corners[(k + 1) % 3];
    if (p.y >= low && p.y <= high) take(p.x);
    // A level side would divide by zero below, and its corners are taken without it.
    if (p.y == q.y) continue;
    for (const double y : {low, high}) {
      if (y >= std::min(p.y, q.y) && y <= std::max(p.y, q.y)) take(p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y));
    }
  }
  return {from, to};
}

}  // namespace

std::optional<HeightPlane> triangle_height_plane(const TerrainMesh& mesh, const TriangleIndices& t) {
  if (!triangle_is_valid(mesh, t)) return std::nullopt;
  const Vec3& p0 = mesh.points[t[0]];
  const Vec3& p1 = mesh.points[t[1]];
  const Vec3& p2 = mesh.points[t[2]];
  // Twice the signed plan area; its sign cancels in the slopes, so the corner order does not
  // matter. Corners (0, 0, 1), (2, 0, 5), (0, 2, 1) give det 4, gx 2, gy 0 and c 1, hence height 3
  // at x = 1.
  const double det = (p1.x - p0.x) * (p2.y - p0.y) - (p1.y - p0.y) * (p2.x - p0.x);
  if (!std::isfinite(det) || std::abs(det) <= 1e-18) return std::nullopt;
  const double gx = ((p1.z - p0.z) * (p2.y - p0.y) - (p2.z - p0.z) * (p1.y - p0.y)) / det;
  const double gy = ((p1.x - p0.x) * (p2.z - p0.z) - (p2.x - p0.x) * (p1.z - p0.z)) / det;
  const double c = p0.z - gx * p0.x - gy * p0.y;
  if (!std::isfinite(c) || !std::isfinite(gx) || !std::isfinite(gy)) return std::nullopt;
  return HeightPlane{c, gx, gy};
}

std::vector<std::optional<HeightPlane>> triangle_height_planes(const TerrainMesh& mesh) {
  std::vector<std::optional<HeightPlane>> planes;
  planes.reserve(mesh.triangles.size());
  for (const TriangleIndices& t : mesh.triangles) planes.push_back(triangle_height_plane(mesh, t));
  return planes;
}

std::vector<std::optional<Vec3>> triangle_normals(const TerrainMesh& mesh) {
  std::vector<std::optional<Vec3>> normals;
  normals.reserve(mesh.triangles.size());
  for (const TriangleIndices& t : mesh.triangles) {
    // The entry is added before the tests, so a skipped triangle leaves an empty one and later
    // normals keep their positions.
    std::optional<Vec3>& normal = normals.emplace_back();
    if (!triangle_is_valid(mesh, t)) continue;
    const Vec3& p0 = mesh.points[t[0]];
    const Vec3 n = cross(mesh.points[t[1]] - p0, mesh.points[t[2]] - p0);
    const double size = length(n);
    if (!std::isfinite(size) || size < 1e-12) continue;
    if (const Vec3 unit = n / size; is_finite(unit)) normal = unit;
  }
  return normals;
}

std::optional<TerrainLocation> locate_on_terrain(const TerrainMesh& mesh, Vec2 point) {
  std::optional<TerrainLocation> found;
  double best = 0;
  const auto [x, y] = point;
  for (std::size_t t = 0; t < mesh.triangles.size(); ++t) {
    const TriangleIndices& corners = mesh.triangles[t];
    if (!triangle_is_valid(mesh, corners)) continue;
    const Vec3& p0 = mesh.points[corners[0]];
    const Vec3& p1 = mesh.points[corners[1]];
    const Vec3& p2 = mesh.points[corners[2]];
    const double d = (p1.x - p0.x) * (p2.y - p0.y) - (p2.x - p0.x) * (p1.y - p0.y);
    if (!(std::abs(d) > 1e-12)) continue;
    // Each weight is the area the point spans with the other two corners, over the whole. For (0,
    // 0), (4, 0), (0, 4) and point (1, 1), d is 16 and the weights are 0.5, 0.25 and 0.25.
    const double w0 = ((p1.x - x) * (p2.y - y) - (p2.x - x) * (p1.y - y)) / d;
    const double w1 = ((p2.x - x) * (p0.y - y) - (p0.x - x) * (p2.y - y)) / d;
    const double w2 = ((p0.x - x) * (p1.y - y) - (p1.x - x) * (p0.y - y)) / d;
    if (!(w0 >= -1e-9 && w1 >= -1e-9 && w2 >= -1e-9)) continue;
    const double h = w0 * p0.z + w1 * p1.z + w2 * p2.z;
    if (!found || h > best) {
      found = TerrainLocation{t, {w0, w1, w2}};
      best = h;
    }
  }
  return found;
}

std::uint32_t TriangleGrid::column(double x) const { return grid_slot(x, min_x, cell, nx); }
std::uint32_t TriangleGrid::row(double y) const { return grid_slot(y, min_y, cell, ny); }

std::optional<TriangleGrid> build_triangle_grid(const TerrainMesh& mesh) {
  std::size_t n = 0;
  double min_x = kInfinity, min_y = kInfinity, max_x = -kInfinity, max_y = -kInfinity;
  for (const TriangleIndices& t : mesh.triangles) {
    if (!triangle_is_valid(mesh, t)) continue;
    ++n;
    for (const std::uint32_t corner : t) {
      const Vec3& p = mesh.points[corner];
      min_x = std::min(min_x, p.x);
      min_y = std::min(min_y, p.y);
      max_x = std::max(max_x, p.x);
      max_y = std::max(max_y, p.y);
    }
  }
  if (n == 0 || !std::isfinite(min_x) || !std::isfinite(min_y) || !std::isfinite(max_x) || !std::isfinite(max_y)) {
    return std::nullopt;
  }
  const double g = std::min(std::max(std::ceil(std::sqrt(static_cast<double>(n))), 1.0), 1024.0);
  const double w = max_x - min_x;
  const double h = max_y - min_y;
  TriangleGrid grid;
  grid.min_x = min_x;
  grid.min_y = min_y;
  // The lower bound keeps the cell above zero when the box has no extent. For 100 triangles over
  // 50 by 20, g is 10 and the cell 5, giving 11 by 5 cells; the extra one holds points on the far
  // edge.
  grid.cell = std::max(std::max(w, h), 1e-9) / g;
  grid.nx = static_cast<std::uint32_t>(std::min(std::floor(w / grid.cell) + 1, double{kMaxGridSide}));
  grid.ny = static_cast<std::uint32_t>(std::min(std::floor(h / grid.cell) + 1, double{kMaxGridSide}));
  grid.cells.resize(std::size_t{grid.nx} * grid.ny);
  for (std::size_t j = 0; j < mesh.triangles.size(); ++j) {
    const TriangleIndices& t = mesh.triangles[j];
    if (!triangle_is_valid(mesh, t)) continue;
    const Vec3& a = mesh.points[t[0]];
    const Vec3& b = mesh.points[t[1]];
    const Vec3& c = mesh.points[t[2]];
    const Aabb2 box = aabb_of(std::array<Vec2, 3>{a.xy(), b.xy(), c.xy()});
    const std::uint32_t r0 = grid.row(box.min.y);
    const std::uint32_t r1 = grid.row(box.max.y);
    const std::uint32_t c0 = grid.column(box.min.x);
    const std::uint32_t c1 = grid.column(box.max.x);
    // A box of 8 by 8 cells is still filed whole; one of 8 by 9 makes 72 and goes row by row.
    if (std::uint64_t{r1 - r0 + 1} * (c1 - c0 + 1) <= kMaxBoxCells) {
      for (std::uint32_t r = r0; r <= r1; ++r) {
        for (std::uint32_t col = c0; col <= c1; ++col) grid.cells[col + std::size_t{grid.nx} * r].push_back(j);
      }
      continue;
    }
    // Wide enough for rounding and for the queries' tolerance beyond the sides.
    const double margin = 1e-6 * grid.cell + 1e-8 * (box.size().x + box.size().y);
    for (std::uint32_t r = r0; r <= r1; ++r) {
      // The outer rows reach to infinity because `row` clamps places beyond the grid into them.
      const double low = r == 0 ? -kInfinity : grid.min_y + grid.cell * r - margin;
      const double high = r + 1 == grid.ny ? kInfinity : grid.min_y + grid.cell * (r + 1) + margin;
      const auto [from, to] = span_between({a.xy(), b.xy(), c.xy()}, low, high);
      if (from > to) continue;
      const std::uint32_t last = grid.column(to + margin);
      for (std::uint32_t col = grid.column(from - margin); col <= last; ++col) {
        // Triangles are filed in ascending order, so at equal heights `height` keeps the lowest
        // number among a cell's candidates.
        grid.cells[col + std::size_t{grid.nx} * r].push_back(j);
      }
    }
  }
  return grid;
}

// The results are candidates by cell, not by exact overlap, and a box outside the grid still
// yields border cells. `out` is not cleared first.
void triangle_grid_query(const TriangleGrid& grid, Vec2 low, Vec2 high, std::vector<std::uint32_t>& out) {
  const std::uint32_t c0 = grid.column(low.x);
  const std::uint32_t c1 = grid.column(high.x);
  const std::uint32_t r0 = grid.row(low.y);
  const std::uint32_t r1 = grid.row(high.y);
  if (c0 > c1 || r0 > r1) return;
  for (std::uint32_t r = r0; r <= r1; ++r) {
    for (std::uint32_t c = c0; c <= c1; ++c) {
      const auto& cell = grid.cells[c + std::size_t{grid.nx} * r];
      out.insert(out.end(), cell.begin(), cell.end());
    }
  }
}

// The mesh is held by reference and has to outlive the index. Planes are fixed here while corners
// are read at query time, so moving a point would set the two at odds.
TerrainIndex::TerrainIndex(const TerrainMesh& mesh)
    : mesh_(mesh), planes_(triangle_height_planes(mesh)), grid_(build_triangle_grid(mesh)) {}

std::optional<std::pair<std::uint32_t, double>> TerrainIndex::height(Vec2 point) const {
  if (!grid_ || !is_finite(point)) return std::nullopt;
  const auto [x, y] = point;
  // A point's box touches one cell.
  const auto& candidates = grid_->cells[grid_->column(x) + std::size_t{grid_->nx} * grid_->row(y)];
  std::optional<std::pair<std::uint32_t, double>> found;
  for (const std::uint32_t t : candidates) {
    if (t >= mesh_.triangles.size() || !triangle_is_valid(mesh_, mesh_.triangles[t])) continue;
    const TriangleIndices& corners = mesh_.triangles[t];
    Vec2 p0{mesh_.points[corners[0]].x, mesh_.points[corners[0]].y};
    Vec2 p1{mesh_.points[corners[1]].x, mesh_.points[corners[1]].y};
    Vec2 p2{mesh_.points[corners[2]].x, mesh_.points[corners[2]].y};
    const double d = p0.x * p1.y - p0.y * p1.x + p1.x * p2.y - p1.y * p2.x + p0.y * p2.x - p0.x * p2.y;
    // Swaps local copies so that the inside of a clockwise triangle also gives positive sides; the
    // mesh and plane stay as they are.
    if (d < 0) std::swap(p1, p2);
    if (!(std::abs(d) > 1e-18)) continue;
    // Each side value is a corner's weight times the size of d, so scaling by d allows the same
    // -1e-9 of weight as `locate_on_terrain`. For d = 16 the bound is -1.6e-8.
    const double tol = -1e-9 * std::max(std::abs(d), 1e-12);
    const auto side = [&](Vec2 a, Vec2 b) { return (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x); };
    if (!(side(p0, p1) >= tol && side(p1, p2) >= tol && side(p2, p0) >= tol)) continue;
    if (t >= planes_.size() || !planes_[t]) continue;
    const double z = planes_[t]->gx * x + planes_[t]->c + planes_[t]->gy * y;
    if (!found || z > found->second) found = {{t, z}};
  }
  return found;
}

}  // namespace qm
