/*
 * Cuts two terrain meshes against each other in plan and sums the volume between them. A grid over
 * the second mesh proposes pairs of triangles, which are clipped to convex pieces; on a piece both
 * surfaces are planes, so the volume follows from the height differences at its corners. Where
 * heights alone have moved, the clipping is skipped and the triangles themselves serve as pieces.
 * Both ways end in the same fan summing, so they share its signs.
 */
#include "model/terrain/mesh_overlay.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <optional>
#include <span>

#include "base/check.h"
#include "geom/aabb.h"
#include "geom/plan_clip.h"
#include "geom/polygon.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

/// A triangle's plan corners turned counter-clockwise, with its plan area.
struct PlanTriangle {
  std::array<Vec2, 3> corners;
  double area = 0;
  Aabb2 box;
};

// The indices are used unchecked, so callers test triangle_is_valid first. A clockwise triangle
// has two corners swapped, after which corners[k] need not match t[k]; heights are therefore taken
// from planes by position, not by corner number.
PlanTriangle plan_triangle(const TerrainMesh& mesh, const TriangleIndices& t) {
  PlanTriangle out;
  for (int k = 0; k < 3; ++k) out.corners[k] = {mesh.points[t[k]].x, mesh.points[t[k]].y};
  const double doubled = cross(out.corners[1] - out.corners[0], out.corners[2] - out.corners[0]);
  if (doubled < 0) std::swap(out.corners[1], out.corners[2]);
  out.area = std::abs(doubled) / 2;
  out.box = aabb_of(out.corners);
  return out;
}

double plane_height(const HeightPlane& plane, Vec2 p) { return plane.c + plane.gx * p.x + plane.gy * p.y; }

/// Adds the cut and fill over a convex plan polygon between the plane that it had and the one that it has, in a fan
/// from its first point.
void add_piece_volumes(std::span<const Vec2> polygon, const HeightPlane& old_plane, const HeightPlane& new_plane,
                       CutFill& volumes) {
  const auto rise = [&](Vec2 p) { return plane_height(new_plane, p) - plane_height(old_plane, p); };
  const Vec2 p0 = polygon[0];
  const double d0 = rise(p0);
  for (std::size_t k = 1; k + 1 < polygon.size(); ++k) {
    const Vec2 p1 = polygon[k];
    const Vec2 p2 = polygon[k + 1];
    const double area = std::abs(cross(p1 - p0, p2 - p0)) / 2;
    const double d1 = rise(p1);
    const double d2 = rise(p2);
    // The difference of two planes is itself linear, so three corner values describe it fully.
    // Negating them turns the part below zero into a positive volume, and a triangle crossed by
    // the zero line adds to both sums.
    volumes.fill += positive_volume(d0, d1, d2, area);
    volumes.cut += positive_volume(-d0, -d1, -d2, area);
  }
}

}  // namespace

ModelResult<std::vector<OverlayPiece>> overlay_meshes(const TerrainMesh& first, const TerrainMesh& second,
                                                      double min_area) {
  std::vector<OverlayPiece> pieces;
  const std::optional<TriangleGrid> grid = build_triangle_grid(second);
  if (!grid) return pieces;
  min_area = std::max(min_area, 0.0);
  constexpr auto kUnmarked = std::numeric_limits<std::size_t>::max();
  std::vector<std::size_t> mark(second.triangles.size(), kUnmarked);
  std::vector<std::uint32_t> candidates;
  std::vector<Vec2> polygon;
  std::vector<Vec2> scratch;
  std::size_t pairs = 0;
  for (std::size_t i = 0; i < first.triangles.size(); ++i) {
    if (!triangle_is_valid(first, first.triangles[i])) continue;
    const PlanTriangle a = plan_triangle(first, first.triangles[i]);
    // An overlap cannot be larger than the triangle it lies in, so a small triangle is dropped
    // before the grid is asked.
    if (!(a.area > min_area)) continue;
    candidates.clear();
    triangle_grid_query(*grid, a.box.min, a.box.max, candidates);
    for (const std::uint32_t j : candidates) {
      // A candidate listed twice is clipped and counted once. Storing i as the mark spares
      // clearing the list for each triangle, since i does not repeat.
      if (mark[j] == i) continue;
      mark[j] = i;
      if (++pairs > kMaxOverlayPairs) return fail(ModelError::limit_exceeded("overlay pairs"));
      if (!triangle_is_valid(second, second.triangles[j])) continue;
      const PlanTriangle b = plan_triangle(second, second.triangles[j]);
      if (!a.box.overlaps(b.box)) continue;
      clip_to_convex(a.corners, b.corners, polygon, scratch);
      if (polygon.size() >= 3 && polygon_area_2d(polygon) > min_area) pieces.push_back({polygon, i, j});
    }
  }
  return pieces;
}

double positive_volume(double h0, double h1, double h2, double area) {
  if (!(area > 0) || !std::isfinite(area) || !std::isfinite(h0) || !std::isfinite(h1) || !std::isfinite(h2)) return 0;
  std::array<double, 3> h{h0, h1, h2};
  std::ranges::sort(h);
  const auto [lo, mid, hi] = h;
  if (lo >= 0) return area * (h0 + h1 + h2) / 3;
  if (hi <= 0) return 0;
  // Rounding may take a sliver a little below zero, which no volume above zero is.
  if (mid > 0) return std::max(0.0, area * (h0 + h1 + h2) / 3 - area * lo * lo * lo / (3 * (lo - mid) * (lo - hi)));
  // One corner above zero leaves a small pyramid there: heights 1, -1, -1 over area 6 give 6 * 1 /
  // (3 * 2 * 2) = 0.5. Heights 1, 1, -1 take the branch above, where the signed total 2 less the
  // part below zero, -0.5, gives 2.5.
  return area * hi * hi * hi / (3 * (hi - lo) * (hi - mid));
}

ModelResult<CutFill> cut_fill_volumes(const TerrainMesh& before, const TerrainMesh& after) {
  const std::vector<std::optional<HeightPlane>> old_planes = triangle_height_planes(before);
  const std::vector<std::optional<HeightPlane>> new_planes = triangle_height_planes(after);
  const std::vector<OverlayPiece> pieces = QM_TRY(overlay_meshes(before, after, 0));
  CutFill volumes;
  for (const OverlayPiece& piece : pieces) {
    // The piece's triangle indices pick the planes directly. Ground that one mesh alone covers has
    // no piece and counts as neither cut nor fill.
    const std::optional<HeightPlane>& old_plane = old_planes[piece.first];
    const std::optional<HeightPlane>& new_plane = new_planes[piece.second];
    if (piece.polygon.size() >= 3 && old_plane && new_plane)
      add_piece_volumes(piece.polygon, *old_plane, *new_plane, volumes);
  }
  return volumes;
}

CutFill height_change_volumes(const TerrainMesh& before, const TerrainMesh& after) {
  QM_CHECK(before.triangles == after.triangles && before.points.size() == after.points.size());
  CutFill volumes;
  for (const TriangleIndices& t : before.triangles) {
    if (!triangle_is_valid(before, t)) continue;
    QM_CHECK(std::ranges::all_of(t, [&](std::uint32_t k) { return before.points[k].xy() == after.points[k].xy(); }));
    // The same three corners give the same plane, and no volume.
    if (std::ranges::all_of(t, [&](std::uint32_t k) { return before.points[k].z == after.points[k].z; })) continue;
    // A triangle overlaps itself whole, and its neighbours only along their common sides, as the overlay finds it.
    const PlanTriangle plan = plan_triangle(before, t);
    // The plan corners come from `before` but serve both planes, as the check above holds x and y
    // equal.
    const std::optional<HeightPlane> old_plane = triangle_height_plane(before, t);
    const std::optional<HeightPlane> new_plane = triangle_height_plane(after, t);
    if (plan.area > 0 && old_plane && new_plane) add_piece_volumes(plan.corners, *old_plane, *new_plane, volumes);
  }
  return volumes;
}

}  // namespace qm
