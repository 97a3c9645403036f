#pragma once

#include <cmath>
#include <cstdint>
#include <limits>

#include "geom/vec3f.h"

// The noise that procedural patterns are made of. The same input always gives the same bits.

namespace qm {

std::uint32_t lattice_hash(std::uint32_t i, std::uint32_t j, std::uint32_t seed);

/// A number in 0..1, both ends included, for a lattice point.
float lattice_random(std::uint32_t i, std::uint32_t j, std::uint32_t seed);

/// The floor of `x`, wrapped into 0..`period` - 1.
std::uint32_t lattice_index(float x, std::uint32_t period);

/// Smooth noise in 0..1 that repeats after the given numbers of lattice cells.
float value_noise(float x, float y, std::uint32_t period_x, std::uint32_t period_y, std::uint32_t seed);

/// `value_noise` with `cells` cells each way across the unit square, over which it repeats.
float tile_noise(float u, float v, std::uint32_t cells, std::uint32_t seed);

/// The distances from a point to the two nearest feature points of a lattice that has one in each cell.
struct NearestCells {
  float first = std::numeric_limits<float>::max();
  float second = std::numeric_limits<float>::max();
  Vec2f cell;  ///< The lattice cell of the nearest.
};

/// Searches the cells around (`x`, `y`); `feature_of(i, j)` places the feature point of a cell.
template <class FeatureOf>
NearestCells nearest_cells(float x, float y, FeatureOf feature_of) {
  NearestCells nearest;
  for (const float dy : {-1.0f, 0.0f, 1.0f}) {
    for (const float dx : {-1.0f, 0.0f, 1.0f}) {
      const Vec2f cell{std::floor(x) + dx, std::floor(y) + dy};
      const Vec2f feature = feature_of(cell.x, cell.y);
      const float distance = std::sqrt((feature.x - x) * (feature.x - x) + (feature.y - y) * (feature.y - y));
      if (distance < nearest.first) {
        nearest = {distance, nearest.first, cell};
      } else if (distance < nearest.second) {
        nearest.second = distance;
      }
    }
  }
  return nearest;
}

/// Distances, in cells, to the nearest two stones of a cellular pattern, and a random number for the nearest.
struct CellularNoise {
  float f1, f2, cell_value;
};

/// Cellular noise with `period` cells each way across the unit square, over which it repeats.
CellularNoise cellular_noise(std::uint32_t period, std::uint32_t seed, float u, float v);

/// The darkness of the growth rings and of the fine streaks of wood, each in 0..1.
struct WoodGrain {
  float ring, fine;
};

/// Wood that repeats over the unit square; `across` runs over the rings and `along` with the grain.
WoodGrain wood_grain(float across, float along);

}  // namespace qm
