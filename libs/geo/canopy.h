#pragma once

#include <vector>

#include "geo/buildings.h"
#include "geo/height_grid.h"

// Existing trees, found as crown tops in the height of what stands above the terrain.
namespace qm::geo {

struct CanopyTree {
  double x = 0;  ///< The crown top, at a cell centre of the surface grid.
  double y = 0;
  double height = 0;         ///< Above the terrain, metres.
  double crown_radius = 0;   ///< Metres, 1 to 12.
  bool from_shadow = false;  ///< Whether the height was read from the tree's shadow in the aerial photo.

  bool operator==(const CanopyTree&) const = default;
};

/// The most trees that one site has.
inline constexpr std::size_t kMaxTrees = 400;

/// The trees over the surface grid outside the buildings, highest first.
std::vector<CanopyTree> find_canopy_trees(const HeightGrid& surface, const HeightGrid& terrain,
                                          const std::vector<BuildingFootprint>& buildings);

/// For each surface cell, row by row: its height above the terrain at its centre, 0 where either has none.
std::vector<double> canopy_height(const HeightGrid& surface, const HeightGrid& terrain);

}  // namespace qm::geo
