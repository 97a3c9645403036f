/*
 * Builds repeating noise from a hash of whole-numbered lattice points. Coordinates are wrapped to
 * a period before they are hashed, so opposite edges see the same random numbers. Smooth noise
 * mixes the four corners of a cell, cellular noise scatters one point in each cell, and wood bends
 * its rings with the smooth kind.
 */
#include "render/texture/noise.h"

#include <algorithm>

#include "base/numeric.h"
#include "geom/easing.h"

namespace qm {

std::uint32_t lattice_hash(std::uint32_t i, std::uint32_t j, std::uint32_t seed) {
  std::uint32_t n = (i * 0x8da6b343u) ^ (j * 0xd8163841u) ^ (seed * 0xcb1ab31fu);
  n = (n ^ (n >> 13)) * 0x5bd1e995u;
  return n ^ (n >> 15);
}

float lattice_random(std::uint32_t i, std::uint32_t j, std::uint32_t seed) {
  // Sixteen bits fit a float exactly, and dividing by 65535 makes 1 reachable.
  return static_cast<float>(lattice_hash(i, j, seed) & 0xffff) / 65535;
}

std::uint32_t lattice_index(float x, std::uint32_t period) {
  // The remainder keeps the sign of the dividend, -3 % 4 being -3, so a negative one has the
  // period added and becomes 1.
  const std::int64_t remainder = saturating_cast<std::int64_t>(std::floor(x)) % period;
  return static_cast<std::uint32_t>(remainder < 0 ? remainder + period : remainder);
}

float value_noise(float x, float y, std::uint32_t period_x, std::uint32_t period_y, std::uint32_t seed) {
  const std::uint32_t i = lattice_index(x, period_x);
  const std::uint32_t j = lattice_index(y, period_y);
  const auto along = [&](std::uint32_t row) {
    return mix(lattice_random(i, row, seed), lattice_random((i + 1) % period_x, row, seed), smoothstep(fract(x)));
  };
  return mix(along(j), along((j + 1) % period_y), smoothstep(fract(y)));
}

float tile_noise(float u, float v, std::uint32_t cells, std::uint32_t seed) {
  const auto frequency = static_cast<float>(cells);
  return value_noise(frequency * u, frequency * v, cells, cells, seed);
}

CellularNoise cellular_noise(std::uint32_t period, std::uint32_t seed, float u, float v) {
  const auto random = [&](float i, float j, std::uint32_t use) {
    return lattice_random(lattice_index(i, period), lattice_index(j, period), seed + use);
  };
  const auto frequency = static_cast<float>(period);
  const NearestCells nearest = nearest_cells(frequency * u, frequency * v, [&](float i, float j) {
    // Offsets of 0.15 to 0.85 keep the point inside its cell. The cell is wrapped only for the
    // hash; its position stays unwrapped so that distances hold across the seam.
    return Vec2f{i + 0.15f + 0.7f * random(i, j, 0), j + 0.15f + 0.7f * random(i, j, 1)};
  });
  return {nearest.first, nearest.second, random(nearest.cell.x, nearest.cell.y, 2)};
}

WoodGrain wood_grain(float across, float along) {
  constexpr std::uint32_t kRings = 44;
  // One unit across adds exactly 44, as both noises repeat, so the rings meet at the edges.
  const float radius = kRings * across + 1.2f * value_noise(2 * along, 3 * across, 2, 3, 5) +
                       0.25f * value_noise(6 * along, 8 * across, 6, 8, 8);
  const float season = fract(radius);
  const float strength = 0.5f + 0.5f * lattice_random(lattice_index(radius, kRings), 0, 17);
  // A ring darkens from 0.6 of its width, peaks at 0.9 and fades out by 1, where the next begins.
  return {.ring = strength * smoothstep((season - 0.6f) / 0.3f) * std::clamp((1 - season) / 0.1f, 0.0f, 1.0f),
          .fine = 0.6f * value_noise(8 * along, 192 * across, 8, 192, 6) +
                  0.4f * value_noise(16 * along, 384 * across, 16, 384, 9)};
}

}  // namespace qm
