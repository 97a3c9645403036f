/*
 * Digs a basin into the terrain under an outline and builds the water, floor, walls and coping
 * that go with it. The lowest ground sampled along the outline fixes the rim, and the basin, the
 * water level and the parts are set from that height. The ground is read before the grading to
 * find the rim and again after it to lay the floor and found the walls, so the steps can't be
 * reordered.
 */
#include "model/terrain/pond_dig.h"

#include <algorithm>
#include <cmath>
#include <utility>
#include <vector>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/plan/plan_path.h"
#include "model/terrain/draped_area.h"
#include "model/terrain/mesh_overlay.h"
#include "model/terrain/solid_band.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_generators.h"
#include "model/terrain/terrain_index.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr double kMaxPlan = 1e9;
constexpr double kRimSpacing = 3.937007874015748;  // 10 cm
constexpr double kMinSpacing = 3.937007874015748;  // 10 cm
constexpr double kMaxSpacing = 19.68503937007874;  // 50 cm
constexpr double kMinWaterInset = 0.004;
constexpr double kLinerLift = 0.1968503937007874;     // 5 mm
constexpr double kWallFooting = 3.937007874015748;    // 10 cm
constexpr double kWallStations = 9.84251968503937;    // 25 cm
constexpr double kCopingHeight = 1.5748031496062993;  // 4 cm
constexpr double kReachMargin = 1;

/// The terrain faces under a plan box, as one mesh.
ModelResult<TerrainMesh> terrain_under(const Entities& entities, const Aabb2& box) {
  // The box spans the full range of heights, so a face is found by its plan position however high
  // or low it lies.
  const Aabb reach{at_height(box.min, -kMaxCoordinate), at_height(box.max, kMaxCoordinate)};
  TerrainMesh mesh = QM_TRY(terrain_mesh_from_faces(entities, index_query_box(entities, reach, kReachMargin)));
  orient_terrain_triangles(mesh);
  return mesh;
}

// Where the inset pinches the outline into several rings, the largest is kept and the others are
// dropped; `too_narrow` is the message when none is left.
ModelResult<PlanRing> largest_inset(std::span<const Vec2> outline, double distance, std::string_view too_narrow) {
  std::optional<PlanRing> ring = largest_ring(inset_outline(outline, distance));
  if (!ring) return fail(ModelError::degenerate(too_narrow));
  return std::move(*ring);
}

/// The walls round a pool down to below its floor or the ground, and their face area.
/// The walls round the pool, and their inner face above the floor or the ground.
ModelResult<std::pair<TerrainMesh, FaceStrip>> pool_walls(const PondSpec& spec, const PlanRing& outline,
                                                          const BasinSurface& basin, const TerrainIndex& ground,
                                                          double rim) {
  // The path runs half a thickness in, so the walls reach from the outline to `spec.wall` inside
  // it.
  const PlanRing centre = QM_TRY(largest_inset(outline, spec.wall / 2, "the outline is too narrow for the walls"));
  const PlanPath path = QM_TRY(closed_plan_path(centre));
  const double length = path.stations.back();
  const std::vector<double> stations = QM_TRY(path_stations(path, 0, length, {}, kWallStations));
  std::vector<WallSection> sections;
  FaceStrip face;
  // The last station is left out, since a closed path ends where it starts.
  for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
    const Vec2 p = path_point_at(path, stations[i]);
    const double floor = grade_surface_height(basin, p).value_or(rim - spec.depth);
    const auto found = ground.height(p);
    // The lower of the dug ground and the designed floor, so that the footing goes below both.
    // With the rim at 100, the floor at 70 and the ground at 69, the wall's bottom is about 65.06
    // and its face is 31 high.
    const double low = std::min(found ? found->second : rim, floor);
    sections.push_back({.station = stations[i], .bottom = low - kWallFooting, .top_before = rim, .top_after = rim});
    face.push_back(at_height(p, std::max(rim - low, 0.0)));
  }
  TerrainMesh walls = QM_TRY(wall_from_sections(path, sections, true, {}, spec.wall / 2));
  return std::pair{std::move(walls), std::move(face)};
}

// Keeps the coping's inner edge flush with the walls' inner face and lets the extra width hang
// outward. With a wall of 6 and a coping of 10, `half` is 5 and `shift` is -1, so the coping runs
// from 6 inside the outline to 4 outside. A coping narrower than the wall is widened to match it.
ModelResult<TerrainMesh> pool_coping(const PondSpec& spec, const PlanRing& outline, double rim) {
  const double half = std::max(spec.coping, spec.wall) / 2;
  const double shift = half - spec.wall;
  PlanRing centre = outline;
  if (shift > kTolerance) {
    centre = offset_outline(outline, shift);
  } else if (shift < -kTolerance) {
    centre = largest_ring(inset_outline(outline, -shift)).value_or(outline);
  }
  const PlanPath path = QM_TRY(closed_plan_path(centre));
  // The infinite spacing asks for no extra stations along straight sides: the coping is level,
  // while the walls need them to follow the ground.
  const std::vector<double> stations = QM_TRY(path_stations(path, 0, path.stations.back(), {}, kInfinity));
  std::vector<WallSection> sections;
  for (std::size_t i = 0; i + 1 < stations.size(); ++i) {
    sections.push_back(
        {.station = stations[i], .bottom = rim, .top_before = rim + kCopingHeight, .top_after = rim + kCopingHeight});
  }
  return wall_from_sections(path, sections, true, {}, half);
}

}  // namespace

ModelResult<PondResult> pond_dig(Entities& entities, const PondSpec& spec) {
  QM_TRY(check_pond_spec(spec));
  const PlanRing outline = QM_TRY(plan_outline(spec.outline, true));
  for (const Vec2 p : outline) {
    // Written as a negated `<=` so that a NaN coordinate fails too.
    if (!(std::abs(p.x) <= kMaxPlan && std::abs(p.y) <= kMaxPlan)) return fail(ModelError::out_of_range());
  }
  if (entities.faces.empty()) return fail(ModelError::not_allowed("there is no terrain to dig into"));

  // Only the ground under the outline sets the rim.
  const Aabb2 box = aabb_of(outline);
  const TerrainMesh before = QM_TRY(terrain_under(entities, box));
  const TerrainIndex before_index(before);
  const PlanPath rim_path = QM_TRY(closed_plan_path(outline));
  double rim = kInfinity;
  for (const double station : QM_TRY(path_stations(rim_path, 0, rim_path.stations.back(), {}, kRimSpacing))) {
    const auto found = before_index.height(path_point_at(rim_path, station));
    if (!found) return fail(ModelError::not_allowed("the pond's outline must lie over the terrain"));
    // Samples at 100, 98 and 103 give a rim of 98, and a single sample off the terrain fails the
    // whole dig.
    rim = std::min(rim, found->second);
  }

  const bool formal = spec.kind == PondKind::Formal;
  const Vec2 slope = formal ? Vec2{-spec.floor_slope.x, -spec.floor_slope.y} : Vec2{0, 0};
  const double water_inset = formal ? spec.wall : std::max(pond_inset_at(spec, spec.freeboard), kMinWaterInset);
  std::vector<std::pair<double, double>> depths = pond_profile(spec);
  if (!formal) {
    // A point of the bank itself, so that the ground is graded along the waterline too: else, where the outline
    // turns inward, triangles between its samples would keep the rim's height over the water.
    depths.emplace_back(pond_inset_at(spec, spec.freeboard), spec.freeboard);
    // The added point sits at the end until sorted into its place by inset. A stable sort keeps
    // the profile's own point first on a tie, as when the freeboard is 0.
    std::ranges::stable_sort(depths, {}, &std::pair<double, double>::first);
  }
  const BasinSurface basin{.ring = outline,
                           .depths = std::move(depths),
                           .rim = rim,
                           .x0 = outline.front().x,
                           .y0 = outline.front().y,
                           .z0 = rim - spec.depth,
                           .gx = slope.x,
                           .gy = slope.y};
  const GradingPad pad = QM_TRY(checked_grading_pad(outline, basin));
  // A sixth of the side of a square of equal area, within the limits: 60 by 60 gives 10, while 300
  // by 300 gives 50 and is held at about 19.69.
  const double spacing = std::clamp(std::sqrt(std::abs(polygon_area_2d(outline))) / 6, kMinSpacing, kMaxSpacing);
  PondResult result;
  result.grading = QM_TRY(grade_pads(entities, std::span(&pad, 1), {.spacing = spacing, .batter = spec.batter}));
  result.rim_level = rim;

  const PlanRing waterline = QM_TRY(largest_inset(outline, water_inset, "the outline is too narrow for the pond"));
  result.water_level = rim - spec.freeboard;
  // A natural pond's sheet spans the whole outline, and taking only the cut leaves out the bank
  // that stands above the water.
  const TerrainMesh held = QM_TRY(flat_ring_mesh(formal ? waterline : outline, result.water_level));
  result.water_volume = QM_TRY(cut_fill_volumes(held, result.grading.after)).cut;
  result.water = QM_TRY(flat_ring_mesh(waterline, result.water_level));
  result.water_area = mesh_plan_area(result.water);

  // `before` still holds the ground as it was, so the faces are read again after the grading.
  const TerrainMesh dug = QM_TRY(terrain_under(entities, box));
  const TerrainIndex dug_index(dug);
  if (formal) {
    result.floor = QM_TRY(area_on_terrain(dug, waterline, {}, kLinerLift, {}));
    auto [walls, wall_face] = QM_TRY(pool_walls(spec, outline, basin, dug_index, rim));
    result.walls = std::move(walls);
    result.wall_face = std::move(wall_face);
    result.coping = QM_TRY(pool_coping(spec, outline, rim));
    result.liner_area = face_strip_area(result.wall_face, true) + mesh_surface_area(result.floor);
    result.coping_length = rim_path.stations.back();
  } else {
    result.floor = QM_TRY(area_on_terrain(dug, outline, {}, kLinerLift, {}));
    result.liner_area = mesh_surface_area(result.floor);
  }
  return result;
}

}  // namespace qm
