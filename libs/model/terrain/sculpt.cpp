/*
 * Applies one brush stroke to the terrain by rebuilding the faces it touches, together with their
 * edge neighbours, as a single mesh. That mesh is refined under the brush, its inner points are
 * raised, lowered, levelled, roughened or smoothed, and the result replaces the old faces. The
 * border of the mesh is found before refinement and stays fixed throughout, because the faces
 * beyond it are not rebuilt and would no longer meet it. Most checks come before the faces are
 * replaced, so a stroke that misses the terrain or could move nothing is turned down first.
 */
#include "model/terrain/sculpt.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <set>
#include <vector>

#include "geom/aabb.h"
#include "geom/polygon.h"
#include "model/core/tolerances.h"
#include "model/terrain/mesh_refinement.h"
#include "model/terrain/terrain_faces.h"
#include "model/terrain/terrain_index.h"
#include "model/topology/proximity.h"

namespace qm {
namespace {

constexpr double kMaxHeight = 1e9;
constexpr double kMinDetail = 0.1;
constexpr int kRefinePasses = 4;
constexpr std::size_t kMaxRefinedTriangles = 250'000;
constexpr int kSmoothPasses = 3;

constexpr std::string_view kGroundTooCoarse =
    "the ground under the brush is too coarse to shape; add detail to it first";

ModelError not_over_terrain() { return ModelError::not_allowed("the stroke is not over the terrain"); }

// Samples that are not finite are skipped; with none left the box stays empty, which the caller
// reports as a stroke off the terrain.
Aabb2 samples_box(std::span<const Vec2> samples) {
  Aabb2 box;
  for (const Vec2 p : samples) {
    if (std::isfinite(p.x) && std::isfinite(p.y)) box.add(p);
  }
  return box;
}

std::array<Vec2, 3> triangle_plan(const TerrainMesh& mesh, const TriangleIndices& t) {
  return {mesh.points[t[0]].xy(), mesh.points[t[1]].xy(), mesh.points[t[2]].xy()};
}

/// The faces whose triangles the brush reaches, ascending.
std::vector<FaceId> touched_faces(const TerrainMesh& mesh, const StrokeReach& brush, const Aabb2& reach) {
  // A set, because several triangles can share a face. After a cheap box test a triangle counts if
  // a corner is within the radius, if a sample is near it, which catches a small brush in the
  // middle of a large triangle, or if it holds a point of the stroke's outline.
  std::set<FaceId> touched;
  const SculptStroke& stroke = brush.stroke();
  const double r = stroke.radius;
  for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
    const std::optional<FaceId> face = terrain_triangle_face(mesh, i);
    if (!face || !triangle_is_valid(mesh, mesh.triangles[i])) continue;
    const std::array<Vec2, 3> corners = triangle_plan(mesh, mesh.triangles[i]);
    if (!aabb_of(corners).overlaps(reach)) continue;
    // An outline's own points are samples too, unless the samples were cut short on a long outline.
    const bool hit =
        std::ranges::any_of(corners, [&](Vec2 p) { return brush.distance(p) < r; }) || brush.sample_near(corners) ||
        (stroke.outline && std::ranges::any_of(*stroke.outline, [&](Vec2 p) { return ring_contains(corners, p); }));
    if (hit) touched.insert(*face);
  }
  return {touched.begin(), touched.end()};
}

// The sides that belong to exactly one triangle. These include the terrain's own outer edge as
// well as the joints to faces that are not rebuilt, so a stroke leaves the heights along both as
// they are.
std::set<TerrainPair> border_sides(const TerrainMesh& mesh) {
  std::set<TerrainPair> border;
  const auto counts = terrain_edge_counts(mesh);
  for (const TriangleIndices& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      const TerrainPair side = terrain_pair(t[k], t[(k + 1) % 3]);
      if (const auto found = counts.find(terrain_pair_key(side)); found != counts.end() && found->second == 1) {
        border.insert(side);
      }
    }
  }
  return border;
}

/// The sides that must not be split: the border, and every side of a sliver, since splitting a triangle splits the
/// neighbours across its sides too.
std::set<TerrainPair> unsplit_sides(const TerrainMesh& mesh, const std::set<TerrainPair>& border) {
  std::set<TerrainPair> kept = border;
  for (const TriangleIndices& t : mesh.triangles) {
    if (!terrain_triangle_is_sliver(mesh, t)) continue;
    for (int k = 0; k < 3; ++k) kept.insert(terrain_pair(t[k], t[(k + 1) % 3]));
  }
  return kept;
}

/// Splits the triangles the brush needs finer, in up to four passes, never along the border or a sliver.
ModelResult<> refine_under_brush(TerrainMesh& mesh, const std::set<TerrainPair>& border, const StrokeReach& brush) {
  const double detail = std::max(brush.stroke().radius / 3, kMinDetail);
  for (int pass = 0; pass < kRefinePasses; ++pass) {
    // Worked out anew in each pass, since splitting changes the triangles and so which of them are
    // slivers.
    const std::set<TerrainPair> kept = unsplit_sides(mesh, border);
    std::set<std::size_t> candidates;
    for (std::size_t i = 0; i < mesh.triangles.size(); ++i) {
      if (triangle_needs_detail(mesh, i, kept, brush, detail)) candidates.insert(i);
    }
    // Allows for three more triangles per candidate before any work is done: 200,000 triangles
    // with 20,000 candidates could reach 260,000, so the pass is not started.
    if (candidates.empty() || mesh.triangles.size() + 3 * candidates.size() > kMaxRefinedTriangles) break;
    // The pass works on a copy, taken over only if each border side still belongs to one triangle
    // and the mesh has grown. Otherwise refinement ends with the mesh of the pass before, which is
    // not an error.
    TerrainMesh copy = mesh;
    QM_TRY(refine_terrain_triangles(copy, candidates));
    const auto counts = terrain_edge_counts(copy);
    const bool border_kept = std::ranges::all_of(border, [&](const TerrainPair& side) {
      const auto found = counts.find(terrain_pair_key(side));
      return found != counts.end() && found->second == 1;
    });
    if (!border_kept || copy.triangles.size() == mesh.triangles.size()) break;
    mesh = std::move(copy);
  }
  return {};
}

// The points used by triangles, less those on the border. `border` holds point indices from before
// refinement, so refining must leave the indices of existing points alone. Both sets are sorted,
// as `set_difference` requires.
std::vector<std::uint32_t> movable_points(const TerrainMesh& mesh, const std::set<TerrainPair>& border) {
  std::set<std::uint32_t> fixed;
  for (const auto& [a, b] : border) {
    fixed.insert(a);
    fixed.insert(b);
  }
  std::set<std::uint32_t> corners;
  for (const TriangleIndices& t : mesh.triangles) corners.insert(t.begin(), t.end());
  std::vector<std::uint32_t> movable;
  std::ranges::set_difference(corners, fixed, std::back_inserter(movable));
  return movable;
}

// Draws each movable point towards the mean height of its neighbours, fixed border points
// included, and returns how many points moved, each counted once however many passes changed it. A
// point at 10 with a mean of 4 and a weight of 0.5 goes to 7 in one pass.
std::size_t smooth_points(TerrainMesh& mesh, std::span<const std::uint32_t> movable, const StrokeReach& brush) {
  const SculptStroke& stroke = brush.stroke();
  std::map<std::uint32_t, std::set<std::uint32_t>> neighbours;
  for (const TriangleIndices& t : mesh.triangles) {
    for (int k = 0; k < 3; ++k) {
      neighbours[t[k]].insert(t[(k + 1) % 3]);
      neighbours[t[(k + 1) % 3]].insert(t[k]);
    }
  }
  const double s = std::clamp(stroke.strength, 0.0, 1.0);
  std::set<std::uint32_t> changed;
  std::vector<double> heights(mesh.points.size());
  for (int pass = 0; pass < kSmoothPasses; ++pass) {
    // Neighbours are read from this copy, so the result of a pass does not depend on the order of
    // the points.
    for (std::size_t i = 0; i < mesh.points.size(); ++i) heights[i] = mesh.points[i].z;
    for (const std::uint32_t p : movable) {
      const double w = brush.falloff(mesh.points[p].xy()) * s;
      const auto around = neighbours.find(p);
      if (!(w > 0) || around == neighbours.end() || around->second.empty()) continue;
      double sum = 0;
      for (const std::uint32_t n : around->second) sum += heights[n];
      const double z = mesh.points[p].z;
      const double next = z + w * (sum / static_cast<double>(around->second.size()) - z);
      if (!std::isnan(next) && next != z) {
        mesh.points[p].z = std::clamp(next, -kMaxHeight, kMaxHeight);
        changed.insert(p);
      }
    }
  }
  return changed.size();
}

// Raise and Lower take the strength as a height, so 3 at a falloff of 0.5 moves a point by 1.5.
// Level takes it as a share of the way to `target`, held between 0 and 1 so that a large strength
// can't carry the point past it.
std::size_t shift_points(TerrainMesh& mesh, std::span<const std::uint32_t> movable, const StrokeReach& brush,
                         double target) {
  const SculptStroke& stroke = brush.stroke();
  std::size_t changed = 0;
  for (const std::uint32_t p : movable) {
    Vec3& point = mesh.points[p];
    const double w = brush.falloff(point.xy());
    if (!(w > 0)) continue;
    double d = 0;
    switch (stroke.mode) {
      case SculptMode::Raise: d = w * stroke.strength; break;
      case SculptMode::Lower: d = w * -stroke.strength; break;
      case SculptMode::Level: d = w * (target - point.z) * std::clamp(stroke.strength, 0.0, 1.0); break;
      case SculptMode::Relief: d = w * stroke.strength * relief_noise(stroke.seed, point.xy(), stroke.scale); break;
      case SculptMode::Smooth: break;
    }
    if (d == 0 || !std::isfinite(d)) continue;
    point.z = std::clamp(point.z + d, -kMaxHeight, kMaxHeight);
    ++changed;
  }
  return changed;
}

}  // namespace

ModelResult<SculptResult> sculpt_terrain(Entities& entities, const SculptStroke& stroke) {
  QM_TRY(check_sculpt_stroke(stroke));
  if (entities.faces.empty()) return fail(ModelError::not_allowed("there is no terrain to sculpt"));
  const std::vector<Vec2> samples = stroke_samples(stroke);
  const Aabb2 reach = samples_box(samples).grown(stroke.radius);
  if (reach.empty()) return fail(not_over_terrain());

  // Only the faces within the brush's reach can be touched or give the level's height.
  const Aabb box{at_height(reach.min, -kMaxCoordinate), at_height(reach.max, kMaxCoordinate)};
  const std::vector<FaceId> near = index_query_box(entities, box, 0);
  TerrainMesh terrain = QM_TRY(terrain_mesh_from_faces(entities, near));
  orient_terrain_triangles(terrain);
  const TerrainIndex index(terrain);

  std::optional<double> ground;
  // The first sample over the terrain gives the height that Level aims for when the stroke names
  // none. It is read before anything is moved.
  for (const Vec2 s : samples) {
    if (const auto found = index.height(s)) {
      ground = found->second;
      break;
    }
  }
  if (!ground) return fail(not_over_terrain());
  const double target = stroke.mode == SculptMode::Level ? stroke.height.value_or(*ground) : 0.0;

  const StrokeReach brush(stroke, samples);
  const std::vector<FaceId> touched = touched_faces(terrain, brush, reach);
  if (touched.empty()) return fail(not_over_terrain());
  // With the neighbours included, the edges they share with the touched faces lie inside the mesh,
  // and points there can move instead of being held as border.
  const std::vector<FaceId> rebuilt = faces_with_edge_neighbours(entities, touched);
  TerrainMesh mesh = QM_TRY(terrain_mesh_from_faces(entities, rebuilt));
  orient_terrain_triangles(mesh);
  const std::set<TerrainPair> border = border_sides(mesh);
  QM_TRY(refine_under_brush(mesh, border, brush));

  SculptResult result;
  // Copied after refinement and before any point moves, so both meshes have the same triangles and
  // differ in height alone, which the volumes below rely on.
  result.before = mesh;
  const std::vector<std::uint32_t> movable = movable_points(mesh, border);
  // Where the ground is coarser than the brush, as on a flat photo of two triangles, all the points in reach lie on
  // the border that must stay: the stroke could change nothing, which the caller must hear.
  const auto in_reach = [&](std::uint32_t p) { return brush.falloff(mesh.points[p].xy()) > 0; };
  if (std::ranges::none_of(movable, in_reach)) return fail(ModelError::not_allowed(kGroundTooCoarse));
  result.moved = stroke.mode == SculptMode::Smooth ? smooth_points(mesh, movable, brush)
                                                   : shift_points(mesh, movable, brush, target);
  // The brush moves heights alone: only the triangles around a moved point hold a volume, and each of them lies over
  // itself, where an overlay of the whole mesh would try every pair that a grid cell of a dense stretch holds.
  result.volumes = height_change_volumes(result.before, mesh);
  QM_TRY(replace_terrain_faces(entities, rebuilt, mesh));
  result.after = std::move(mesh);
  return result;
}

}  // namespace qm
