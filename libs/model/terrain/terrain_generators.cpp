/*
 * Builds the meshes a new terrain can start from: out of a grid size, a set of contour segments or
 * one flat outline. The generators fill an empty mesh through the shared adders, which refuse to
 * pass the mesh limits, and then orient its triangles, which also drops those without plan area.
 * Contours take a longer way: they are cut into pieces, joined where they touch, and triangulated
 * in plan before their points are copied over. A failure returns an error and no partial mesh.
 */
#include "model/terrain/terrain_generators.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

#include "geom/aabb.h"
#include "geom/box_tree.h"
#include "geom/delaunay.h"
#include "geom/segment.h"
#include "geom/triangulate.h"
#include "model/core/tolerances.h"
#include "model/terrain/plan_rings.h"

namespace qm {

ModelError from_triangulation(GeomError error) {
  switch (error) {
    case GeomError::NonFinite: return ModelError::non_finite();
    case GeomError::OutOfRange: return ModelError::out_of_range();
    case GeomError::Degenerate: return ModelError::degenerate("geometry");
    case GeomError::TooLarge: return ModelError::limit_exceeded("geometry size");
  }
  return ModelError::degenerate("geometry");
}

namespace {

constexpr EdgeAttrs kGridLine{};
constexpr double kMaxGridSize = 1e9;
constexpr double kMaxPiecesPerSegment = 10'000;

bool fits_index(std::uint64_t index) { return index <= std::numeric_limits<std::uint32_t>::max(); }

double copy_sign_of(double value, double sign) { return std::signbit(sign) ? -value : value; }

/// Treats contours that come within the tolerance of each other as touching, as drawn edges are: a point that near
/// an earlier one takes its place, and one that near another contour's segment divides it. Left apart, they give
/// triangles narrower than the tolerance whose corners later edits would find lying on the sides of others.
ModelResult<> join_touching_contours(std::vector<Vec3>& points, std::vector<DelaunayConstraint>& constraints) {
  const std::size_t n = points.size();
  std::vector<std::uint32_t> kept(n);
  {
    PlanPointGrid grid(kTolerance);
    std::vector<Vec3> firsts;
    std::vector<std::uint32_t> first_of;
    for (std::uint32_t i = 0; i < n; ++i) {
      // Nearness is measured in plan, so a point above or below an earlier one also takes that
      // one's height. A result equal to the length of `first_of` means a new place. With point 2
      // near point 0, `kept` becomes 0, 1, 0.
      const std::uint32_t found = QM_TRY(grid.find_or_add(firsts, points[i]));
      if (found == first_of.size()) first_of.push_back(i);
      kept[i] = first_of[found];
      // The triangulation uses only the first of the points at one place.
      points[i] = points[kept[i]];
    }
  }
  const PlanRing plan = plan_ring_of(points);

  // Each point that lies on a segment, by segment and then along it.
  std::vector<Aabb> boxes;
  // The boxes stand in the order of the constraints, so the tree's item number is also the
  // constraint's index. Growing them lets a point just beside an axis-aligned segment, whose own
  // box is flat, still be found.
  boxes.reserve(constraints.size());
  for (const auto& [a, b] : constraints) {
    const Vec2 pa = plan[kept[a]], pb = plan[kept[b]];
    boxes.push_back(aabb_of(at_height(pa, 0), at_height(pb, 0)).grown(kTolerance));
  }
  const BoxTree tree(boxes);
  std::vector<std::tuple<std::size_t, double, std::uint32_t>> stops;
  for (std::uint32_t p = 0; p < n; ++p) {
    if (kept[p] != p) continue;
    const Vec3 at = at_height(plan[p], 0);
    tree.visit_overlapping(aabb_of(at, at), [&](std::uint32_t c) {
      const std::size_t a = kept[constraints[c][0]], b = kept[constraints[c][1]];
      if (p == a || p == b) return;
      const Vec2 pa = plan[a], pb = plan[b];
      if (point_segment_distance_2d(plan[p], pa, pb) <= kTolerance && distance(plan[p], pa) > kTolerance &&
          distance(plan[p], pb) > kTolerance) {
        // The dot product grows along the segment, which is enough to sort by. From (0, 0) to (10,
        // 0), points at x = 7 and x = 2 get 70 and 20, so the nearer one comes first.
        stops.emplace_back(c, dot(plan[p] - pa, pb - pa), p);
      }
    });
  }
  std::ranges::sort(stops);

  std::vector<DelaunayConstraint> divided;
  divided.reserve(constraints.size() + stops.size());
  std::unordered_set<std::uint64_t> seen;
  // Drops a piece whose ends joined into one point, and a repeat in either direction: 5 to 2 and 2
  // to 5 make the same key.
  const auto keep = [&](std::size_t a, std::size_t b) {
    const auto [low, high] = std::minmax(a, b);
    if (a != b && seen.insert(static_cast<std::uint64_t>(low) << 32 | high).second) divided.push_back({a, b});
  };
  // One pass over both lists works because the stops are sorted by constraint first. Segment 0-1
  // with stops 5 and 3 becomes 0-5, 5-3 and 3-1, and so runs through the stops' own places and
  // heights.
  auto stop = stops.begin();
  for (std::size_t c = 0; c < constraints.size(); ++c) {
    std::size_t from = kept[constraints[c][0]];
    for (; stop != stops.end() && std::get<0>(*stop) == c; ++stop) {
      keep(from, std::get<2>(*stop));
      from = std::get<2>(*stop);
    }
    keep(from, kept[constraints[c][1]]);
  }
  constraints = std::move(divided);
  return {};
}

}  // namespace

ModelResult<TerrainMesh> flat_ring_mesh(std::span<const Vec2> outline, double height) {
  const auto triangles = triangulate_core(outline, {});
  if (!triangles) return fail(from_triangulation(triangles.error()));
  TerrainMesh mesh;
  // Points go into an empty mesh in outline order, so the triangulation's indices serve as mesh
  // indices unchanged. No edge attributes are stored, so sides read as the default.
  for (const Vec2 p : outline) QM_TRY(add_terrain_point(mesh, at_height(p, height)));
  for (const TriangleIndices& t : *triangles) QM_TRY(add_terrain_triangle(mesh, t));
  orient_terrain_triangles(mesh);
  return mesh;
}

ModelResult<TerrainMesh> terrain_from_grid(double width, double depth, double spacing) {
  // NaN has to be caught here, because the comparisons below are false for it and would let it
  // through.
  if (!std::isfinite(width) || !std::isfinite(depth) || !std::isfinite(spacing)) return fail(ModelError::non_finite());
  if (std::abs(depth) <= kTolerance || std::abs(width) <= kTolerance || spacing <= kTolerance) {
    return fail(ModelError::degenerate("grid size and spacing must be positive"));
  }
  if (std::abs(width) > kMaxGridSize || std::abs(depth) > kMaxGridSize) return fail(ModelError::out_of_range());
  // The spacing is kept and the size rounded to whole squares: a width of 10 at spacing 3 gives 3
  // columns, 9 wide, and a width of 1 at spacing 5 gives one column, 5 wide.
  const double columns = std::max(std::round(std::abs(width) / spacing), 1.0);
  const double rows = std::max(std::round(std::abs(depth) / spacing), 1.0);
  // Multiplied as doubles, so a huge product cannot wrap. Past this test neither count exceeds the
  // cell limit, and both convert to integers exactly.
  if (columns * rows > static_cast<double>(kMaxGridCells)) {
    return fail(ModelError::limit_exceeded("grid cells (use a larger spacing)"));
  }
  const auto nx = static_cast<std::uint64_t>(columns);
  const auto ny = static_cast<std::uint64_t>(rows);
  const double step_x = copy_sign_of(spacing, width);
  const double step_y = copy_sign_of(spacing, depth);

  TerrainMesh mesh;
  mesh.points.reserve((nx + 1) * (ny + 1));
  for (std::uint64_t j = 0; j <= ny; ++j) {
    for (std::uint64_t i = 0; i <= nx; ++i) {
      QM_TRY(add_terrain_point(mesh, {static_cast<double>(i) * step_x, static_cast<double>(j) * step_y, 0}));
    }
  }
  mesh.triangles.reserve(2 * nx * ny);
  mesh.triangle_attrs.reserve(2 * nx * ny);
  mesh.triangle_faces.reserve(2 * nx * ny);
  for (std::uint64_t j = 0; j < ny; ++j) {
    for (std::uint64_t i = 0; i < nx; ++i) {
      // With nx = 2, the square at i = 1, j = 0 has a = 1, c = 5 and d = 4, which gives triangles
      // 1-2-5 and 1-5-4 on either side of the diagonal 1-5.
      const std::uint64_t a = j * (nx + 1) + i;
      const std::uint64_t c = (j + 1) * (nx + 1) + i + 1;
      const std::uint64_t d = (j + 1) * (nx + 1) + i;
      if (!fits_index(a) || !fits_index(a + 1) || !fits_index(c) || !fits_index(d)) {
        return fail(ModelError::limit_exceeded("grid"));
      }
      const auto A = static_cast<std::uint32_t>(a);
      const auto B = A + 1;
      const auto C = static_cast<std::uint32_t>(c);
      const auto D = static_cast<std::uint32_t>(d);
      QM_TRY(add_terrain_triangle(mesh, {A, B, C}));
      QM_TRY(add_terrain_triangle(mesh, {A, C, D}));
    }
  }
  // Each point's edges to later points, in the order of their ends, so that the table is laid in ascending order: the
  // grid line along, the one across and the diagonal to the far corner of its square.
  mesh.edge_attrs.reserve(3 * nx * ny + nx + ny);
  // For nx = 2 and ny = 1 this lays 4 edges along, 3 across and 2 diagonals, the 9 reserved.
  // `terrain_lines` uses the ascending order to search just the entries of one lower point.
  for (std::uint64_t j = 0; j <= ny; ++j) {
    for (std::uint64_t i = 0; i <= nx; ++i) {
      const auto a = static_cast<std::uint32_t>(j * (nx + 1) + i);
      const auto across = static_cast<std::uint32_t>(a + nx + 1);
      if (i < nx) mesh.edge_attrs.emplace(TerrainPair{a, a + 1}, kGridLine);
      if (j < ny) mesh.edge_attrs.emplace(TerrainPair{a, across}, kGridLine);
      if (i < nx && j < ny) {
        mesh.edge_attrs.emplace(TerrainPair{a, across + 1}, kTerrainEdgeDefault);
      }
    }
  }
  // A grid laid against one axis runs clockwise.
  orient_terrain_triangles(mesh);
  return mesh;
}

ModelResult<TerrainMesh> terrain_from_contours(std::span<const Segment> segments, std::optional<double> spacing) {
  // A spacing that is missing, not finite or too small turns the cutting off instead of failing
  // the call.
  const bool sampling = spacing && std::isfinite(*spacing) && *spacing > kTolerance;
  std::vector<Vec3> points;
  std::vector<DelaunayConstraint> constraints;
  for (const Segment& segment : segments) {
    if (!is_finite(segment.a) || !is_finite(segment.b)) return fail(ModelError::non_finite());
    std::size_t pieces = 1;
    if (sampling) {
      // Measured in plan: a length of 10 at spacing 4 gives 3 pieces, while a vertical segment
      // stays whole whatever its height.
      const double plan_length = std::hypot(segment.b.x - segment.a.x, segment.b.y - segment.a.y);
      pieces = static_cast<std::size_t>(std::clamp(std::ceil(plan_length / *spacing), 1.0, kMaxPiecesPerSegment));
    }
    if (points.size() + pieces + 1 > kMaxContourPoints) return fail(ModelError::limit_exceeded("contour points"));
    const std::size_t first = points.size();
    for (std::size_t k = 0; k < pieces; ++k) {
      points.push_back(segment.a + (segment.b - segment.a) * (static_cast<double>(k) / static_cast<double>(pieces)));
    }
    // The end exactly, so that contours that meet there share it.
    points.push_back(segment.b);
    for (std::size_t k = 0; k < pieces; ++k) constraints.push_back({first + k, first + k + 1});
  }
  QM_TRY(join_touching_contours(points, constraints));

  const auto triangulated = delaunay_triangulate(plan_ring_of(points), constraints);
  if (!triangulated) return fail(from_triangulation(triangulated.error()));
  if (triangulated->triangles.empty()) {
    return fail(ModelError::degenerate("the contours span no area in plan"));
  }

  TerrainMesh mesh;
  // A point is copied when a triangle first uses it: a first triangle 7-2-9 makes mesh points 0, 1
  // and 2. Joined duplicates stay out.
  std::unordered_map<std::uint32_t, std::uint32_t> mapped;
  for (const TriangleIndices& triangle : triangulated->triangles) {
    TriangleIndices corners{};
    for (std::size_t c = 0; c < 3; ++c) {
      const std::uint32_t input = triangle[c];
      if (const auto found = mapped.find(input); found != mapped.end()) {
        corners[c] = found->second;
        continue;
      }
      if (input >= points.size()) return fail(ModelError::invalid_model("triangulation index"));
      corners[c] = QM_TRY(add_terrain_point(mesh, points[input]));
      mapped.emplace(input, corners[c]);
    }
    const Vec3& p0 = mesh.points[corners[0]];
    // This is the area in space, so a steep triangle can pass here and still be dropped for its
    // plan area when oriented.
    if (length(cross(mesh.points[corners[1]] - p0, mesh.points[corners[2]] - p0)) / 2 <= 1e-6) continue;
    QM_TRY(add_terrain_triangle(mesh, corners));
  }
  // Has to come before the hardening: dropping a triangle leaves its neighbours' shared sides used
  // once, which makes them border.
  orient_terrain_triangles(mesh);
  harden_terrain_border(mesh);
  return mesh;
}

}  // namespace qm
