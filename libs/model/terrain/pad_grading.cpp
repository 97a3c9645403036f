/*
 * Grades the terrain faces around a set of pads and reports the earth moved. It works in narrowing
 * steps: a height bound picks the faces to read, the heights that the points would take give the
 * real reach, and that reach picks the faces to rebuild. Those are read again as a mesh, graded
 * into a second mesh, and the two are compared for volume and plan area. The faces are replaced
 * last, so a check that fails earlier returns before the replacement.
 */
#include "model/terrain/pad_grading.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <vector>

#include <fmt/format.h>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/terrain/mesh_overlay.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"
#include "model/topology/proximity.h"
#include "model/view/units.h"

namespace qm {
namespace {

constexpr std::size_t kMaxPadOutlinePoints = 10'000;
constexpr double kMinGivenSpacing = 0.01;
constexpr double kMinDefaultSpacing = 3.937007874015748;  // 0.1 m
constexpr double kMaxDefaultSpacing = 1 * kInchesPerMeter;
constexpr double kUnchangedHeight = 1e-9;

/// Whether two segments share a point; touching counts.
bool sides_meet(Vec2 p1, Vec2 p2, Vec2 q1, Vec2 q2) {
  // A product of two orientations is negative when the points lie on opposite sides of the line
  // and zero when one lies on it, hence the `<=` for touching.
  return orientation(q1, q2, p1) * orientation(q1, q2, p2) <= 0 &&
         orientation(p1, p2, q1) * orientation(p1, p2, q2) <= 0;
}

/// Whether a pad's outline enters the plan triangle: a point of it inside, or a side across one of the triangle's.
bool outline_meets_triangle(const PlanRing& outline, const Aabb2& outline_box, std::span<const Vec2, 3> corners) {
  const Aabb2 box = aabb_of(std::span<const Vec2>(corners));
  if (!box.overlaps(outline_box)) return false;
  for (std::size_t i = 0; i < outline.size(); ++i) {
    const Vec2 a = outline[i];
    const Vec2 b = outline[(i + 1) % outline.size()];
    // A side whose box misses the triangle's box has neither a start point inside nor a crossing,
    // so skipping it loses nothing.
    if (!box.overlaps({{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}})) continue;
    if (ring_contains(corners, a)) return true;
    for (int k = 0; k < 3; ++k) {
      if (sides_meet(a, b, corners[k], corners[(k + 1) % 3])) return true;
    }
  }
  return false;
}

/// The heights that the pads' edges take, at their corners and along them.
std::pair<double, double> pad_height_range(std::span<const GradingPad> pads,
                                           std::span<const std::vector<Vec2>> samples) {
  // Without a usable height the range stays inverted, low above high, which the caller tests
  // before using it.
  double low = kInfinity;
  double high = -kInfinity;
  const auto take = [&](double z) {
    if (std::isnan(z)) return;
    low = std::min(low, z);
    high = std::max(high, z);
  };
  for (std::size_t i = 0; i < pads.size(); ++i) {
    const GradingPad& pad = pads[i];
    if (!has_surface(pad)) continue;
    for (const Vec2 p : pad.outline) take(grade_surface_height(pad.surface, p).value_or(0));
    for (const Vec2 p : samples[i]) take(grade_surface_height(pad.surface, p).value_or(0));
    if (const auto* profile = std::get_if<PathProfile>(&pad.surface)) {
      for (const double z : profile->heights) take(z);
    }
    if (const auto* basin = std::get_if<BasinSurface>(&pad.surface)) take(basin->rim);
  }
  return {low, high};
}

}  // namespace

double default_grading_spacing(double pad_area) {
  // This is a sixth of the side of a square of the same area: 14400 gives 120 / 6 = 20, while
  // 360000 gives 100 and is held to the upper limit.
  return std::clamp(std::sqrt(std::max(pad_area, 0.0)) / 6, kMinDefaultSpacing, kMaxDefaultSpacing);
}

ModelResult<GradingResult> grade_pads(Entities& entities, std::span<const GradingPad> pads,
                                      const GradeOptions& options) {
  if (pads.empty()) return fail(ModelError::degenerate("no pad to grade"));
  if (pads.size() > kMaxGradingPads) return fail(ModelError::limit_exceeded("pads"));
  const double batter = options.batter;
  if (!std::isfinite(batter) || batter < kMinBatterRatio || batter > kMaxBatterRatio) {
    return fail(ModelError::out_of_range());
  }
  std::size_t outline_points = 0;
  for (const GradingPad& pad : pads) outline_points += pad.outline.size();
  if (outline_points > kMaxPadOutlinePoints) return fail(ModelError::limit_exceeded("outline points"));
  double pad_area = 0;
  for (const GradingPad& pad : pads) {
    if (has_surface(pad) && pad.outline.size() >= 3) pad_area += std::abs(polygon_area_2d(pad.outline));
  }
  // A missing, non-finite or too small spacing falls back to the default instead of failing.
  const double s = options.spacing && std::isfinite(*options.spacing) && *options.spacing > kMinGivenSpacing
                       ? *options.spacing
                       : default_grading_spacing(pad_area);
  if (entities.faces.empty()) return fail(ModelError::not_allowed("there is no terrain to grade"));

  // The ground changes only within the batter times the greatest height between a pad's edge and the terrain, so the
  // faces beyond that reach, and the spacing, are neither read nor rebuilt.
  std::vector<std::vector<Vec2>> samples(pads.size());
  Aabb2 pads_box;
  for (std::size_t i = 0; i < pads.size(); ++i) {
    for (const Vec2 p : pads[i].outline) pads_box.add(p);
    if (has_surface(pads[i])) samples[i] = resample_ring(pads[i].outline, s, kMaxGradingSamples);
  }
  const Aabb terrain_box = faces_bounds(entities);
  const auto [low, high] = pad_height_range(pads, samples);
  double reach_bound = 0;
  if (low <= high && !terrain_box.empty()) {
    // The extremes of both ranges are enough to find the greatest difference. With edges from 10
    // to 30, terrain from 0 to 50 and a batter of 2, the largest is |10 - 50| = 40 and the bound
    // 80.
    reach_bound = batter * std::max({std::abs(high - terrain_box.min.z), std::abs(high - terrain_box.max.z),
                                     std::abs(low - terrain_box.min.z), std::abs(low - terrain_box.max.z)});
  }
  // The cap keeps the box finite when the heights are extreme.
  const Aabb2 gather = pads_box.grown(s + std::min(reach_bound, 2 * kMaxCoordinate) + kLooseTolerance);
  const std::vector<FaceId> near =
      index_query_box(entities, {at_height(gather.min, -kMaxCoordinate), at_height(gather.max, kMaxCoordinate)}, 0);
  TerrainMesh terrain = QM_TRY(terrain_mesh_from_faces(entities, near));
  orient_terrain_triangles(terrain);
  const TerrainIndex index(terrain);

  for (const std::vector<Vec2>& ring : samples) {
    for (const Vec2 p : ring) {
      // Pads without a surface have no samples, so their outlines may run off the terrain.
      if (!index.height(p)) return fail(ModelError::not_allowed("the outline must lie over the terrain"));
    }
  }

  // Points that no triangle uses keep an infinite distance and so never fall within the band.
  std::vector<double> distances(terrain.points.size(), kInfinity);
  std::set<std::uint32_t> used;
  for (const TriangleIndices& t : terrain.triangles) used.insert(t.begin(), t.end());
  double reach = 0;
  for (const std::uint32_t i : used) {
    const Vec3& p = terrain.points[i];
    const auto [z, d] = pad_target(pads, batter, p.xy(), p.z);
    distances[i] = d;
    // The reach is the distance of the farthest point that is on a pad or whose height would
    // really change; the small threshold keeps rounding from widening it.
    if ((d <= kTolerance || std::abs(z - p.z) > kUnchangedHeight) && d > reach) reach = d;
  }
  // One spacing is added as a margin: with s 20 and the farthest changed point at 55, the band is
  // 75.
  const double band = s + reach;

  std::vector<Aabb2> outline_boxes;
  for (const GradingPad& pad : pads) outline_boxes.push_back(aabb_of(pad.outline));
  std::set<FaceId> touched;
  for (std::size_t i = 0; i < terrain.triangles.size(); ++i) {
    const std::optional<FaceId> face = terrain_triangle_face(terrain, i);
    if (!face) continue;
    const TriangleIndices& t = terrain.triangles[i];
    bool hit = std::ranges::any_of(t, [&](std::uint32_t c) { return distances[c] <= band; });
    const std::array<Vec2, 3> corners{terrain.points[t[0]].xy(), terrain.points[t[1]].xy(), terrain.points[t[2]].xy()};
    // A small pad in the middle of a large triangle can be far from all three corners, so the
    // outline itself is tested when no corner is within the band. A triangle wholly inside a pad
    // is already hit by its corners, at distance 0.
    for (std::size_t k = 0; !hit && k < pads.size(); ++k) {
      if (has_surface(pads[k]) && !pads[k].outline.empty()) {
        hit = outline_meets_triangle(pads[k].outline, outline_boxes[k], corners);
      }
    }
    // Faces are collected whole, since replacement works on faces and not on single triangles.
    if (hit) touched.insert(*face);
  }

  const std::vector<FaceId> rebuilt =
      faces_with_edge_neighbours(entities, std::vector<FaceId>(touched.begin(), touched.end()));
  // The mesh is read afresh for exactly the faces to be replaced; the earlier one covers the wider
  // gathered box.
  TerrainMesh before = QM_TRY(terrain_mesh_from_faces(entities, rebuilt));
  orient_terrain_triangles(before);
  TerrainMesh after = QM_TRY(grade_terrain(before, pads, {.spacing = s, .batter = batter}, band));
  // The overlay is used because it does not need the two meshes to have the same triangles, as
  // height_change_volumes does.
  const CutFill volumes = QM_TRY(cut_fill_volumes(before, after));
  const double a0 = mesh_plan_area(before);
  const double a1 = mesh_plan_area(after);
  // Grading may move heights but not the plan area. The allowance grows with the area: 1,000,000
  // square inches may differ by 1 plus kTolerance, and areas below 1 are treated as 1.
  if (std::abs(a0 - a1) > std::max(a0, 1.0) * 1e-6 + kTolerance) {
    return fail(
        ModelError::invalid_model(fmt::format("grading changed the terrain's plan area ({:.3f} → {:.3f})", a0, a1)));
  }
  QM_TRY(replace_terrain_faces(entities, rebuilt, after));
  return GradingResult{.before = std::move(before),
                       .after = std::move(after),
                       .cut = volumes.cut,
                       .fill = volumes.fill,
                       .pad_area = pad_area};
}

}  // namespace qm
