/*
 * Turns a polygon with holes into triangles by cleaning its loops, joining the holes to the outer
 * loop and clipping ears from the single loop that results. Every cycle point carries its index in
 * the caller's list, so points may be dropped or reversed without losing track of it. A polygon in
 * space is flattened onto its plane first and then takes the same path.
 */
#include "geom/triangulate.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "geom/aabb.h"
#include "geom/ear_clipping.h"
#include "geom/hole_bridge.h"
#include "geom/plane.h"
#include "geom/polygon_cycle.h"
#include "geom/ring.h"

namespace qm {
namespace {

using Holes2d = std::span<const std::vector<Vec2>>;

/// The diagonal of the polygon's bounds, to which all tolerances are scaled.
Result<double, GeomError> checked_diagonal(std::span<const Vec2> outer, Holes2d holes) {
  std::size_t count = outer.size();
  for (const auto& hole : holes) count += hole.size();
  // Checked before any coordinate is read; the limit also keeps every index well within 32 bits.
  if (count > kMaxPolygonPoints) return fail(GeomError::TooLarge);

  if (!all_finite(outer)) return fail(GeomError::NonFinite);
  Aabb2 bounds = aabb_of(outer);
  for (const auto& hole : holes) {
    if (!all_finite(hole)) return fail(GeomError::NonFinite);
    for (const Vec2 point : hole) bounds.add(point);
  }
  const double diagonal = length(bounds.size());
  // Zero when all points coincide. Finite points can still give infinity, as the squares of sizes
  // near 1e200 overflow.
  if (diagonal == 0 || !std::isfinite(diagonal)) return fail(GeomError::Degenerate);
  return diagonal;
}

/// The loop counter-clockwise and without repeated points; empty when it encloses no area.
PolygonCycle clean_cycle(std::span<const Vec2> loop, std::size_t first_index, const PolygonTolerances& tolerances) {
  PolygonCycle cycle(loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i) cycle[i] = {loop[i], static_cast<std::uint32_t>(first_index + i)};
  drop_ring_repeats(cycle,
                    [&](const CyclePoint& a, const CyclePoint& b) { return tolerances.same_point(a.point, b.point); });

  const double area = polygon_area_2d(loop);
  if (cycle.size() < 3 || std::abs(area) <= tolerances.area) return {};
  // Reversing moves the indices along with their points, so they still name the caller's points.
  if (area < 0) std::ranges::reverse(cycle);
  return cycle;
}

std::vector<PolygonCycle> clockwise_holes(Holes2d holes, std::size_t first_index, const PolygonTolerances& tolerances) {
  std::vector<PolygonCycle> cycles;
  for (const auto& hole : holes) {
    PolygonCycle cycle = clean_cycle(hole, first_index, tolerances);
    // Advanced for a dropped hole too. After an outer loop of 4 points and a dropped hole of 3,
    // the next hole still starts at 7.
    first_index += hole.size();
    // `clean_cycle` gives counter-clockwise loops; holes must run against the outer loop for the
    // bridged loop to keep the interior on its left.
    std::ranges::reverse(cycle);
    if (!cycle.empty()) cycles.push_back(std::move(cycle));
  }
  return cycles;
}

}  // namespace

Result<std::vector<TriangleIndices>, GeomError> triangulate_core(std::span<const Vec2> outer, Holes2d holes) {
  const PolygonTolerances tolerances(QM_TRY(checked_diagonal(outer, holes)));
  PolygonCycle cycle = clean_cycle(outer, 0, tolerances);
  if (cycle.empty()) return fail(GeomError::Degenerate);
  bridge_holes(cycle, clockwise_holes(holes, outer.size(), tolerances), tolerances);
  return clip_ears(cycle, tolerances);
}

Result<std::vector<TriangleIndices>, GeomError> triangulate_polygon(std::span<const Vec3> outer, HoleLoops holes,
                                                                    const Vec3& normal) {
  // An empty loop has no front point to put the plane through, so it is sorted out first.
  const auto plane = outer.empty() ? std::nullopt : plane_from_point_normal(outer.front(), normal);
  if (!plane) return fail(GeomError::Degenerate);
  const PlaneBasis basis(*plane);
  std::vector<std::vector<Vec2>> flat_holes;
  flat_holes.reserve(holes.size());
  for (const auto& hole : holes) flat_holes.push_back(basis.to_2d(hole));
  return triangulate_core(basis.to_2d(outer), flat_holes);
}

std::vector<Vec3> polygon_points(std::span<const Vec3> outer, HoleLoops holes) {
  std::vector<Vec3> points(outer.begin(), outer.end());
  for (const auto& hole : holes) points.insert(points.end(), hole.begin(), hole.end());
  return points;
}

}  // namespace qm
