#pragma once

#include <cstdint>
#include <utility>
#include <vector>

#include "geom/vec.h"
#include "model/core/model_error.h"
#include "model/terrain/terrain_mesh.h"

// Two terrain meshes laid over each other in plan, and the volume between them. Plan coordinates and heights are
// inches, volumes cubic inches.

namespace qm {

/// The most triangle pairs one overlay may look at.
inline constexpr std::size_t kMaxOverlayPairs = 50'000'000;

/// Where a triangle of the first mesh overlaps one of the second: a convex counter-clockwise polygon of at least three
/// points.
struct OverlayPiece {
  std::vector<Vec2> polygon;
  std::uint64_t first = 0;
  std::uint64_t second = 0;
  bool operator==(const OverlayPiece&) const = default;
};

/// The cut and fill between two surfaces: cut where the new one lies lower, fill where it lies higher.
struct CutFill {
  double cut = 0;
  double fill = 0;
  bool operator==(const CutFill&) const = default;
};

/// Every overlap of a triangle of `first` with one of `second` larger than `min_area`, by triangle of `first`, then
/// as the second mesh's grid lists them. Fails once more than `kMaxOverlayPairs` pairs would be looked at.
ModelResult<std::vector<OverlayPiece>> overlay_meshes(const TerrainMesh& first, const TerrainMesh& second,
                                                      double min_area);

/// The volume above zero of a height that runs linearly over a plan triangle of `area` from h0, h1 to h2 at its
/// corners.
double positive_volume(double h0, double h1, double h2, double area);

/// The cut and fill that turn the surface `before` into `after`, exact for the two meshes' planes.
ModelResult<CutFill> cut_fill_volumes(const TerrainMesh& before, const TerrainMesh& after);

/// The same for two meshes of the same triangles over the same plan points, whose heights alone differ, as a brush
/// leaves them: found over the triangles that a moved point is a corner of, in time that grows with the triangles and
/// never fails. Where no two triangles overlap in plan, as on a terrain, it is the overlay's cut and fill but for the
/// slivers that rounding may leave along the triangles' common sides.
CutFill height_change_volumes(const TerrainMesh& before, const TerrainMesh& after);

}  // namespace qm
