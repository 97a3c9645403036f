#pragma once

#include <optional>
#include <span>
#include <vector>

#include "model/plan/plan_path.h"
#include "model/terrain/solid_band.h"
#include "model/terrain/terrain_index.h"

// A retaining wall along a plan path: which side it holds back, how high that ground lies, and the wall's sections
// down to the graded ground in front. Inches, in the terrain's frame.

namespace qm {

/// The side of the path, seen from its start, on which the wall holds back the high ground.
enum class WallSide { Left, Right };

/// +1 for the left, -1 for the right: the sign of a lateral offset to that side.
constexpr double side_sign(WallSide side) { return side == WallSide::Left ? 1 : -1; }

/// The terrain height at each station on the line `offset` to the path's left (to its right when negative).
std::vector<std::optional<double>> offset_line_heights(const PlanPath& path, std::span<const double> stations,
                                                       const TerrainIndex& terrain, double offset);

/// The mean of the heights that were found.
std::optional<double> mean_height(std::span<const std::optional<double>> heights);

/// The higher side half a metre beyond the wall's faces; the left when they are level or neither is on the terrain.
WallSide retained_side(const PlanPath& path, std::span<const double> stations, const TerrainIndex& terrain,
                       double half_thickness);

/// The highest ground on three lines over the band `behind` wide behind the wall: at its back face, halfway and at
/// the band's far edge. The lowest finite number when none of them is over the terrain.
double wall_level_from_terrain(const PlanPath& path, std::span<const double> stations, const TerrainIndex& terrain,
                               double half_thickness, double behind, WallSide side);

/// The wall as built on the graded ground: its sections, and the front face that stands clear of the ground.
struct WallProfile {
  std::vector<WallSection> sections;
  FaceStrip face;         ///< The front face above the ground, along the path.
  double face_area = 0;   ///< Of `face`.
  double max_height = 0;  ///< The most the top stands above the ground in front.
};

/// The sections of a wall with its top at `top`, its foot `footing` below the lowest ground under it and at least
/// 50 mm below the top; the ground in front is read at the front face, `retained` where there is none.
WallProfile retaining_wall_profile(const PlanPath& path, std::span<const double> stations, const TerrainIndex& graded,
                                   WallSide side, double half_thickness, double top, double footing, double retained);

}  // namespace qm
