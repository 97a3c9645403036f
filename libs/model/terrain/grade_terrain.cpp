/*
 * Rebuilds a terrain patch around grading pads by collecting points and fixed sides, triangulating
 * them in plan, and carrying attributes over from the old patch. Points come in a set order: the
 * border and other old points that stay, then for each surfaced pad its outline, rings inside a
 * basin, and rings across the band outside. They share one list, one sample budget and index-based
 * constraints, so points are only ever appended. Heights come from the pad surfaces inside and
 * from the old ground limited by the batter outside, and triangles with no old ground under them
 * are dropped at the end.
 */
#include "model/terrain/grade_terrain.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>
#include <vector>

#include "geom/aabb.h"
#include "geom/delaunay.h"
#include "geom/polygon.h"
#include "geom/segment.h"
#include "model/core/tolerances.h"
#include "model/terrain/plan_rings.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"

namespace qm {
namespace {

constexpr double kMinSpacing = 0.01;
// Samples of basin rings are compared among themselves at this much finer distance, since
// neighbouring rings may lie closer together than the general sample spacing allows.
constexpr double kRingNearness = 0.004;
constexpr double kSameDistance = 0.002;
constexpr double kMaxRingDistance = 1e7;
constexpr std::size_t kMaxBandRings = 24;
constexpr double kMaxPiecesPerSide = 10'000;
constexpr double kThird = 0.3333333333333333;

/// Whether a pad with a surface holds the point, or passes within the tolerance of it.
bool on_surfaced_pad(std::span<const GradingPad> pads, Vec2 p) {
  return std::ranges::any_of(pads, [&](const GradingPad& pad) {
    // A pad without a surface brings no samples of its own, so it must not cause old points to be
    // dropped.
    if (!has_surface(pad)) return false;
    if (pad.outline.size() >= 3 && ring_contains(pad.outline, p)) return true;
    return plan_distance_to_polygon(pad.outline, p) <= kTolerance;
  });
}

/// The patch's border sides, filed by the plan cells they cross, to keep new samples off them.
class BorderSides {
 public:
  BorderSides(const std::vector<Vec3>& points, std::span<const TerrainPair> sides, double cell)
      : points_(points), cell_(cell) {
    for (const TerrainPair& side : sides) {
      const Vec2 a = points[side.first].xy();
      const Vec2 b = points[side.second].xy();
      // The box is widened by the tolerance at filing, so that a query need look only in the cell
      // of its own point and still finds a side just across a cell boundary.
      const PlanCell low = plan_cell({std::min(a.x, b.x) - kTolerance, std::min(a.y, b.y) - kTolerance}, cell);
      const PlanCell high = plan_cell({std::max(a.x, b.x) + kTolerance, std::max(a.y, b.y) + kTolerance}, cell);
      // A side far longer than the spacing is filed once and tested by every sample: few patches have one.
      if ((high.first - low.first + 1) * (high.second - low.second + 1) > 4096) {
        long_.push_back(side);
        continue;
      }
      for (std::int64_t y = low.second; y <= high.second; ++y) {
        for (std::int64_t x = low.first; x <= high.first; ++x) cells_[{x, y}].push_back(side);
      }
    }
  }

  bool near(Vec2 p) const {
    const auto close = [&](const TerrainPair& side) {
      return point_segment_distance_2d(p, points_[side.first].xy(), points_[side.second].xy()) <= kTolerance;
    };
    if (std::ranges::any_of(long_, close)) return true;
    const auto found = cells_.find(plan_cell(p, cell_));
    return found != cells_.end() && std::ranges::any_of(found->second, close);
  }

 private:
  // This refers to the vector itself, which keeps growing while the object is in use. The filed
  // indices stay valid because points are appended and never removed or reordered.
  const std::vector<Vec3>& points_;
  double cell_;
  std::unordered_map<PlanCell, std::vector<TerrainPair>, PlanCellHash> cells_;
  std::vector<TerrainPair> long_;
};

// The cell size must be the one the grid was built with, or the centre cell would not match the
// grid's own filing.
bool near_in_grid(const PlanPointNearness& grid, double cell, Vec2 p) {
  const PlanCell centre = plan_cell(p, cell);
  return grid.near(centre, -1, p) || grid.near(centre, 0, p) || grid.near(centre, 1, p);
}

/// The starts of equal pieces of each side of a closed ring, at most `spacing` long.
std::vector<Vec2> ring_pieces(std::span<const Vec2> ring, double spacing) {
  std::vector<Vec2> out;
  for (std::size_t i = 0; i < ring.size(); ++i) {
    const Vec2 a = ring[i];
    const Vec2 b = ring[(i + 1) % ring.size()];
    // A side 2.5 long at spacing 1 gives 3 pieces, starting at 0, 0.833 and 1.667 along it; its
    // end is the start of the next side. A side of no length still gives its one start point.
    const double pieces = std::clamp(std::ceil(distance(a, b) / spacing), 1.0, kMaxPiecesPerSide);
    // A length that is not a number passes through the clamp unchanged and must not be cast to an
    // integer, so it counts as one piece.
    const auto k = static_cast<std::size_t>(std::isfinite(pieces) ? pieces : 1);
    for (std::size_t m = 0; m < k; ++m) out.push_back(a + (b - a) * (static_cast<double>(m) / static_cast<double>(k)));
  }
  return out;
}

/// The distances inside a basin at which rings are sampled: its depth table's, and steps of the spacing.
std::vector<double> basin_distances(const BasinSurface& basin, double spacing) {
  std::vector<double> distances;
  for (const auto& [d, depth] : basin.depths) distances.push_back(d);
  // The table's own distances come first, so that bends in the bank get a ring; the steps only
  // fill the places left under the limit.
  if (distances.size() < kMaxBasinDepths) {
    for (double d = spacing; distances.size() < kMaxBasinDepths && d < kMaxRingDistance; d += spacing) {
      distances.push_back(d);
    }
  }
  std::ranges::sort(distances);
  std::vector<double> kept;
  // Each distance is compared with the last one kept. From a table of 0 and 2.5 with spacing 1
  // come 0, 1, 2, 2.5, 3 and so on, while 1.001 after 1 would be dropped.
  for (const double d : distances) {
    if (kept.empty() || d - kept.back() > kSameDistance) kept.push_back(d);
  }
  return kept;
}

/// Whether two sides of the ring that do not follow each other meet, so that the ring crosses or touches itself.
bool ring_crosses_itself(std::span<const Vec2> ring) {
  const std::size_t n = ring.size();
  // In a triangle every two sides share a corner, so there is no pair to test.
  if (n < 4) return false;
  const auto box_of = [&](std::size_t i) {
    const Vec2 a = ring[i];
    const Vec2 b = ring[(i + 1) % n];
    return Aabb2{{std::min(a.x, b.x), std::min(a.y, b.y)}, {std::max(a.x, b.x), std::max(a.y, b.y)}};
  };
  std::vector<std::size_t> order(n);
  for (std::size_t i = 0; i < n; ++i) order[i] = i;
  std::ranges::sort(order, {}, [&](std::size_t i) { return box_of(i).min.x; });
  // A sweep along x: each side is tested against the sides whose boxes it overlaps.
  for (std::size_t k = 0; k < n; ++k) {
    const std::size_t i = order[k];
    const Aabb2 bi = box_of(i);
    // The sides are sorted by the left end of their boxes, so the first box that starts right of
    // this one ends the search.
    for (std::size_t m = k + 1; m < n && box_of(order[m]).min.x <= bi.max.x; ++m) {
      const std::size_t j = order[m];
      // Sides that follow each other always meet at their shared corner and would report every
      // ring as crossing. The box test also keeps apart sides that lie on one line without
      // touching.
      if ((i + 1) % n == j || (j + 1) % n == i || !bi.overlaps(box_of(j))) continue;
      const Vec2 p1 = ring[i], p2 = ring[(i + 1) % n], q1 = ring[j], q2 = ring[(j + 1) % n];
      // A product of zero or less means the ends of one side are not both strictly on the same
      // side of the other. In the ring (0,0), (2,2), (2,0), (0,2) the first and third sides cross
      // at (1,1) and pass both tests.
      if (orientation(q1, q2, p1) * orientation(q1, q2, p2) <= 0 &&
          orientation(p1, p2, q1) * orientation(p1, p2, q2) <= 0) {
        return true;
      }
    }
  }
  return false;
}

// Constraints and outline sides hold indices into the points. The budget is shared by all pads and
// counts down with each sample added; old points do not use it up.
struct Grading {
  std::vector<Vec3> points;
  std::vector<DelaunayConstraint> constraints;
  std::set<TerrainPair> outline_sides;
  std::size_t budget = kMaxGradingSamples;
};

ModelError crosses() { return ModelError::not_allowed("the outline crosses the terrain's edge or itself"); }

ModelError out_of_samples() { return ModelError::limit_exceeded("grading samples"); }

}  // namespace

ModelResult<TerrainMesh> grade_terrain(const TerrainMesh& terrain, std::span<const GradingPad> pads,
                                       const GradeOptions& options, double band) {
  const double s = options.spacing ? std::max(*options.spacing, kMinSpacing) : 1.0;
  // New band samples closer than this to a point already present are skipped: at spacing 1 that is
  // 0.3, which avoids crowding and sliver triangles.
  const double t = std::max(0.3 * s, 1e-9);
  const double batter = options.batter;
  for (const GradingPad& pad : pads) {
    if (has_surface(pad) && ring_crosses_itself(pad.outline)) return fail(crosses());
  }
  const TerrainIndex index(terrain);

  // The border, whose points and sides are kept.
  const auto counts = terrain_edge_counts(terrain);
  std::set<TerrainPair> border;
  std::set<std::uint32_t> used;
  for (const TriangleIndices& tri : terrain.triangles) {
    if (!triangle_is_valid(terrain, tri)) continue;
    for (int k = 0; k < 3; ++k) {
      used.insert(tri[k]);
      const TerrainPair side = terrain_pair(tri[k], tri[(k + 1) % 3]);
      // A side used by exactly one triangle lies on the rim of the patch or of a gap in it.
      if (const auto found = counts.find(terrain_pair_key(side)); found != counts.end() && found->second == 1) {
        border.insert(side);
      }
    }
  }
  std::set<std::uint32_t> border_points;
  for (const auto& [a, b] : border) {
    border_points.insert(a);
    border_points.insert(b);
  }

  Grading g;
  PlanPointNearness main_grid(t, t);
  std::unordered_map<std::uint32_t, std::uint32_t> kept;
  const auto keep = [&](std::uint32_t i) {
    const Vec3& p = terrain.points[i];
    const auto [z, d] = pad_target(pads, batter, p.xy(), p.z);
    // An old point inside a surfaced pad gives way to the pad's samples. The separate pad test is
    // needed because pad_target also reports distance 0 on a pad without a surface. Border points
    // stay whatever lies over them, which is why the lookups of border ends in kept cannot miss.
    if (!border_points.contains(i) && d <= kTolerance && on_surfaced_pad(pads, p.xy())) return;
    kept[i] = static_cast<std::uint32_t>(g.points.size());
    g.points.push_back({p.x, p.y, z});
    main_grid.add(p.xy());
  };
  for (const std::uint32_t i : border_points) keep(i);
  for (const std::uint32_t i : used) {
    if (!border_points.contains(i)) keep(i);
  }
  // The border's sides stay fixed, so that no triangle spans a notch of the patch.
  std::vector<TerrainPair> kept_border;
  for (const auto& [a, b] : border) {
    g.constraints.push_back({kept.at(a), kept.at(b)});
    kept_border.push_back({kept.at(a), kept.at(b)});
  }
  const BorderSides border_sides(g.points, kept_border, std::max(s, 1.0));

  const auto append = [&](Vec2 p, double z) {
    g.points.push_back({p.x, p.y, z});
    return g.points.size() - 1;
  };
  for (const GradingPad& pad : pads) {
    if (!has_surface(pad)) continue;
    const auto height = [&](Vec2 p) { return grade_surface_height(pad.surface, p).value_or(0); };

    // One more than the budget is asked for, so that an outline too long for it can be told from
    // one that just fits. An outline cannot be cut short without opening it, so this fails the
    // grading, whereas rings merely stop when the budget runs out.
    const std::vector<Vec2> outline = resample_ring(pad.outline, s, g.budget + 1);
    if (outline.size() > g.budget) return fail(out_of_samples());
    g.budget -= outline.size();
    const std::size_t first = g.points.size();
    for (const Vec2 p : outline) {
      append(p, height(p));
      main_grid.add(p);
    }
    for (std::size_t k = 0; k < outline.size(); ++k) {
      const std::size_t a = first + k;
      // The outline's samples stand next to each other in the list from first on, so the
      // wrap-around closes the ring.
      const std::size_t b = first + (k + 1) % outline.size();
      if (a == b) continue;
      g.constraints.push_back({a, b});
      g.outline_sides.insert(terrain_pair(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(b)));
    }

    if (const auto* basin = std::get_if<BasinSurface>(&pad.surface)) {
      PlanPointNearness ring_grid(kRingNearness, kRingNearness);
      for (const double distance : basin_distances(*basin, s)) {
        const std::vector<PlanRing> loops = inset_outline(pad.outline, distance);
        // Near the outline its own samples stand in for a ring.
        if (loops.empty() && distance <= kSameDistance) continue;
        // The distances rise, so once nothing is left of the outline deeper rings would be empty
        // too.
        if (loops.empty()) break;
        for (const PlanRing& loop : loops) {
          std::vector<std::size_t> taken;
          for (const Vec2 p : ring_pieces(loop, s)) {
            if (g.budget == 0) break;
            // A skipped sample is simply bridged, as the ring is closed over the samples taken.
            // Fewer than three cannot form a ring and stay loose points.
            if (near_in_grid(ring_grid, kRingNearness, p) || border_sides.near(p)) continue;
            taken.push_back(append(p, height(p)));
            ring_grid.add(p);
            --g.budget;
          }
          if (taken.size() > 2) {
            for (std::size_t k = 0; k < taken.size(); ++k) {
              g.constraints.push_back({taken[k], taken[(k + 1) % taken.size()]});
            }
          }
        }
        if (g.budget == 0) break;
      }
    }

    if (band > kTolerance) {
      // A band of 5 at spacing 2 gives 3 rings, at 1.667, 3.333 and 5, so the last one lies on the
      // band's outer edge. A band of 100 at spacing 1 is held to 24 rings about 4.17 apart.
      const auto n = static_cast<std::size_t>(std::min(std::max(std::ceil(band / s), 1.0), double(kMaxBandRings)));
      for (std::size_t k = 1; k <= n; ++k) {
        const PlanRing ring = offset_outline(pad.outline, static_cast<double>(k) * band / static_cast<double>(n));
        if (ring.empty()) continue;
        for (const Vec2 p : ring_pieces(ring, s)) {
          if (g.budget == 0) break;
          if (near_in_grid(main_grid, t, p) || border_sides.near(p)) continue;
          // Off the old terrain there is no ground to slope towards, so the sample is left out.
          const auto ground = index.height(p);
          if (!ground) continue;
          // All pads are asked, not just this one, since the sample may lie on or nearer to
          // another pad.
          const auto [z, d] = pad_target(pads, batter, p, ground->second);
          append(p, z);
          main_grid.add(p);
          --g.budget;
        }
        if (g.budget == 0) break;
      }
    }
  }

  const PlanRing plan_points = plan_ring_of(g.points);
  const auto triangulated = delaunay_triangulate(plan_points, g.constraints);
  if (!triangulated) return fail(from_triangulation(triangulated.error()));
  // A fixed side that could not be kept would leave a gap in an outline or the border, so the
  // whole result is refused.
  if (triangulated->failed_constraints > 0) {
    return fail(crosses());
  }

  TerrainMesh graded;
  std::unordered_map<std::size_t, std::uint32_t> placed;
  // Points enter the new mesh only when a triangle first uses them, so samples that no kept
  // triangle touches leave no loose points behind.
  const auto place = [&](std::size_t i) -> ModelResult<std::uint32_t> {
    if (i >= g.points.size()) return fail(ModelError::invalid_model("grading point"));
    if (const auto found = placed.find(i); found != placed.end()) return found->second;
    const std::uint32_t at = QM_TRY(add_terrain_point(graded, g.points[i]));
    placed.emplace(i, at);
    return at;
  };
  for (const TriangleIndices& tri : triangulated->triangles) {
    if (std::ranges::any_of(tri, [&](std::uint32_t c) { return c >= g.points.size(); })) continue;
    const Vec2 a = plan_points[tri[0]], b = plan_points[tri[1]], c = plan_points[tri[2]];
    // Border points in one line can span a triangle of no area outside the patch, its centroid on the middle one.
    if (!(std::abs(cross(b - a, c - a)) / 2 > kMinFaceArea)) continue;
    const Vec2 centroid{(a.x + b.x + c.x) * kThird, (a.y + b.y + c.y) * kThird};
    // No old ground under the centroid means the triangle lies outside the patch, as in a notch of
    // its border. One point is enough to decide because the border sides are constraints that no
    // triangle spans.
    const auto under = index.height(centroid);
    if (!under) continue;
    const TriangleIndices corners{QM_TRY(place(tri[0])), QM_TRY(place(tri[1])), QM_TRY(place(tri[2]))};
    QM_TRY(add_terrain_triangle(graded, corners, terrain_triangle_attrs(terrain, under->first)));
  }
  orient_terrain_triangles(graded);

  // A side between two kept points that the new triangles still use keeps what it had, so that the outline of an
  // earlier pad, or an edge the user softened or hardened, survives a grading next to it.
  const auto graded_sides = terrain_edge_counts(graded);
  for (const auto& [old_side, attrs] : terrain.edge_attrs) {
    if (border.contains(old_side) || !counts.contains(terrain_pair_key(old_side))) continue;
    const auto ka = kept.find(old_side.first);
    const auto kb = kept.find(old_side.second);
    if (ka == kept.end() || kb == kept.end()) continue;
    const auto pa = placed.find(ka->second);
    const auto pb = placed.find(kb->second);
    if (pa == placed.end() || pb == placed.end()) continue;
    const TerrainPair side = terrain_pair(pa->second, pb->second);
    if (graded_sides.contains(terrain_pair_key(side))) graded.edge_attrs[side] = attrs;
  }
  // The three passes over edge attributes run from weakest to strongest: old sides, then pad
  // outlines, then the border. A side that is both outline and border therefore ends with the
  // border's attributes.
  for (const auto& [a, b] : g.outline_sides) {
    const auto pa = placed.find(a);
    const auto pb = placed.find(b);
    if (pa != placed.end() && pb != placed.end()) graded.edge_attrs[terrain_pair(pa->second, pb->second)] = EdgeAttrs{};
  }
  for (const auto& [a, b] : border) {
    const auto pa = placed.find(kept.at(a));
    const auto pb = placed.find(kept.at(b));
    if (pa == placed.end() || pb == placed.end()) continue;
    // Border sides were stored as ordered pairs, so the pair can serve as the key directly.
    const EdgeAttrs* stored = terrain.edge_attrs.find({a, b});
    graded.edge_attrs[terrain_pair(pa->second, pb->second)] = stored ? *stored : kTerrainEdgeDefault;
  }
  if (graded.triangles.empty()) return fail(ModelError::degenerate("nothing to grade"));
  return graded;
}

}  // namespace qm
