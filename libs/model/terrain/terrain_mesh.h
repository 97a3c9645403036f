#pragma once

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <unordered_map>
#include <utility>
#include <vector>

#include "geom/triangulate.h"
#include "geom/vec.h"
#include "model/core/entity_records.h"
#include "model/core/ids.h"
#include "model/core/model_error.h"
#include "model/edit/indexed_mesh.h"
#include "model/terrain/terrain_edge_table.h"

// The working copy of a terrain: triangles over shared points, in the terrain's own frame (inches, z up), with the
// attributes that the faces and edges rebuilt from it will get. Every terrain edit gathers one, changes it and writes
// it back. "Counter-clockwise" means so seen from above.

namespace qm {

struct Entities;

inline constexpr std::size_t kMaxTerrainPoints = std::size_t{1} << 32;
inline constexpr std::size_t kMaxTerrainTriangles = 500'000;

/// What `TerrainMesh::triangle_polygons` holds for a triangle that is a face of its own.
inline constexpr std::uint32_t kOwnPolygon = std::numeric_limits<std::uint32_t>::max();

/// What a side has when the mesh stores nothing for it: soft and smooth, as the inside of a terrain is.
inline constexpr EdgeAttrs kTerrainEdgeDefault{.soft = true, .smooth = true};

struct TerrainMesh {
  std::vector<Vec3> points;
  std::vector<TriangleIndices> triangles;
  /// What the face rebuilt from each triangle gets; a missing entry reads as the default.
  std::vector<FaceAttrs> triangle_attrs;
  /// The face each triangle was gathered from; none for a new one, and for a missing entry.
  std::vector<std::optional<FaceId>> triangle_faces;
  /// The polygon each triangle is a piece of: the triangles that name one polygon lie in one plane and are rebuilt as
  /// one face, bounded by the sides that only one of them uses. A missing entry, or `kOwnPolygon`, is a face alone.
  std::vector<std::uint32_t> triangle_polygons;
  /// The attributes of the edge between two points.
  TerrainEdgeTable edge_attrs;
};

constexpr TerrainPair terrain_pair(std::uint32_t a, std::uint32_t b) {
  return a < b ? TerrainPair{a, b} : TerrainPair{b, a};
}

/// Appends a point and gives its index; fails at the point limit.
ModelResult<std::uint32_t> add_terrain_point(TerrainMesh& mesh, const Vec3& point);

/// Appends a triangle, with its attributes, source face and polygon; fails at the triangle limit. Corners are not
/// checked.
ModelResult<> add_terrain_triangle(TerrainMesh& mesh, TriangleIndices corners, FaceAttrs attrs = {},
                                   std::optional<FaceId> source = std::nullopt, std::uint32_t polygon = kOwnPolygon);

/// The mesh from a list of points and of triangles, which have no source faces.
ModelResult<TerrainMesh> terrain_mesh_from_points(std::span<const Vec3> points,
                                                  std::span<const TriangleIndices> triangles);

/// Whether all three corners are points of the mesh.
bool triangle_is_valid(const TerrainMesh& mesh, const TriangleIndices& triangle);

/// How wide a triangle is in plan across its longest side; 0 when its corners meet in plan.
double triangle_plan_width(const Vec3& a, const Vec3& b, const Vec3& c);

/// The stored attributes of a triangle, or the defaults.
const FaceAttrs& terrain_triangle_attrs(const TerrainMesh& mesh, std::size_t triangle);
std::optional<FaceId> terrain_triangle_face(const TerrainMesh& mesh, std::size_t triangle);
std::uint32_t terrain_triangle_polygon(const TerrainMesh& mesh, std::size_t triangle);

/// The attributes of the edge between two points, in either order.
EdgeAttrs terrain_edge_attrs(const TerrainMesh& mesh, std::uint32_t a, std::uint32_t b);

/// How many triangles use each side: one on the border, two inside.
std::unordered_map<std::uint64_t, std::uint32_t> terrain_edge_counts(const TerrainMesh& mesh);

/// One use of a triangle side: the side's `terrain_pair_key`, and the use's place in first-use order, 3 × triangle +
/// side, the sides of a triangle running from corner 0 to 1, 1 to 2 and 0 to 2.
struct SideUse {
  std::uint64_t key = 0;
  std::uint64_t order = 0;
  bool operator==(const SideUse&) const = default;
};

/// Every use of a side by the mesh's triangles, by side, and the uses of one side in triangle order. Where a large mesh
/// would count its sides in a hash map, one sort of this list costs less.
std::vector<SideUse> sorted_side_uses(const TerrainMesh& mesh);

/// Whether use `i` of such a list is the only use of its side.
inline bool side_used_once(std::span<const SideUse> uses, std::size_t i) {
  return (i == 0 || uses[i - 1].key != uses[i].key) && (i + 1 == uses.size() || uses[i + 1].key != uses[i].key);
}

/// Something kept for each side of a mesh, by `terrain_pair_key`; −1 is nothing.
using TerrainSideMap = std::unordered_map<std::uint64_t, std::int64_t>;

/// What `sides` holds for sides `first` to `last` (exclusive, within 0 to 3) of a triangle, side k running from corner
/// k to the next; none where it holds nothing.
std::vector<std::optional<std::uint32_t>> triangle_neighbours(const TriangleIndices& triangle,
                                                              const TerrainSideMap& sides, std::size_t first = 0,
                                                              std::size_t last = 3);

/// Makes the sides on the border hard, so that a terrain's outline shows while its inside stays soft.
void harden_terrain_border(TerrainMesh& mesh);

/// Drops triangles with a corner out of range or no area in plan, and turns the others counter-clockwise.
void orient_terrain_triangles(TerrainMesh& mesh);

/// Square inches, in plan and along the slope.
double mesh_plan_area(const TerrainMesh& mesh);
double mesh_surface_area(const TerrainMesh& mesh);

/// The faces and edges that the triangles make: one polygon for each triangle, or for each polygon that triangles
/// share, in the order of their first triangles, and one line for each side with the attributes stored for it, in the
/// order of first use, but for the sides inside a polygon. Where the triangles of a polygon do not bound one piece
/// with holes, each of them is a face alone.
IndexedMesh terrain_geometry(const TerrainMesh& mesh);

/// Adds `terrain_geometry(mesh)` to the container as `import_indexed_mesh` would, making its polygons a run at a time
/// instead of holding them all.
ModelResult<> import_terrain_geometry(Entities& entities, const TerrainMesh& mesh);

/// The faces that gave the mesh a triangle, ascending.
std::vector<FaceId> terrain_source_faces(const TerrainMesh& mesh);

/// A cell of a plan grid: column and row.
using PlanCell = std::pair<std::int64_t, std::int64_t>;

struct PlanCellHash {
  std::size_t operator()(const PlanCell& cell) const {
    const auto x = static_cast<std::uint64_t>(cell.first) * 0x9e3779b97f4a7c15ULL;
    return static_cast<std::size_t>(x ^ (static_cast<std::uint64_t>(cell.second) + 0x517cc1b727220a95ULL + (x << 6)));
  }
};

/// The cell of a plan position on a grid of `cell` wide squares aligned to 0.
PlanCell plan_cell(Vec2 point, double cell);

/// Merges plan points closer than a tolerance while a mesh is built: a cell of the grid is as wide as the tolerance.
/// A point is compared with those filed in the nine cells around its own, row by row, each cell in filing order.
class PlanPointGrid {
 public:
  explicit PlanPointGrid(double cell) : cell_(cell) {}

  /// An existing point within the tolerance in plan, or the point appended to `points`.
  ModelResult<std::uint32_t> find_or_add(std::vector<Vec3>& points, const Vec3& point);

 private:
  static constexpr std::uint32_t kNone = std::numeric_limits<std::uint32_t>::max();

  /// A cell that holds points: the first and the last of its entries.
  struct Slot {
    PlanCell cell;
    std::uint32_t first = kNone;
    std::uint32_t last = kNone;
  };
  /// A filed point, and the next entry of its cell.
  struct Entry {
    std::uint32_t index;
    std::uint32_t next = kNone;
  };

  /// The slot of the cell, or the free slot where it would go.
  std::size_t slot_of(PlanCell cell) const;
  void grow();

  // Open addressing with linear probing over a power-of-two table, kept at most half full: nearly every point of a
  // draped area has a cell of its own, and a node for each would cost more than the search.
  std::vector<Slot> slots_;
  std::size_t used_ = 0;
  std::vector<Entry> entries_;
  double cell_;
};

/// Keeps plan points, and tells whether a new one comes closer than the tolerance to one of them.
class PlanPointNearness {
 public:
  PlanPointNearness(double cell, double tolerance) : cell_(cell), tolerance_(tolerance) {}

  /// Whether a point in one of the three cells beside (cx, cy + dy) lies closer than the tolerance.
  bool near(PlanCell centre, int dy, Vec2 point) const;
  void add(Vec2 point);

 private:
  std::unordered_map<PlanCell, std::vector<Vec2>, PlanCellHash> cells_;
  double cell_;
  double tolerance_;
};

}  // namespace qm
