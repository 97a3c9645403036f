/*
 * Computes height and roughness for each surface preset and turns them into a normal map and a
 * roughness map. A preset picks a row of kReliefs, which holds its texel function and the strength
 * of its normals. surface_texel calls that function for a single place, while pattern_normal_image
 * samples it over a grid and derives both images from the same samples. The layouts come from
 * pattern_layout, so a change there moves the relief too.
 */
#include "render/texture/surface_maps.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>

#include "color/color.h"
#include "geom/easing.h"
#include "geom/vec3f.h"
#include "render/lookup_table.h"
#include "render/texture/noise.h"
#include "render/texture/pattern_layout.h"

namespace qm {
namespace {

constexpr SurfaceTexel kGap{0, 1};

SurfaceTexel brushed(float u, float v) {
  const float height = 0.3f * value_noise(8 * u, 384 * v, 8, 8, 22) + 0.7f * value_noise(3 * u, 192 * v, 3, 3, 21);
  return {height, 0.85f + 0.15f * height};
}

SurfaceTexel tiles(float u, float v) {
  const CoursePlace at = tile_place(u, v);
  const float to_grout = std::min(at.to_side(), at.to_top_or_foot());
  // The edge rises over 0.06 of a tile but the roughness switches at 0.025. At 0.03 the height is
  // half way up and the surface already has the low roughness of the tile.
  return {smoothstep(to_grout / 0.06f), to_grout < 0.025f ? 0.9f : 0.12f + 0.05f * tile_noise(u, v, 16, 4)};
}

SurfaceTexel concrete(float u, float v) {
  // Only noise above 0.82 digs a pit: 0.92 gives a depth of 2 * 0.1 = 0.2, and 0.5 gives none.
  const float pit = 2 * std::max(tile_noise(u, v, 64, 33) - 0.82f, 0.0f);
  return {0.5f * tile_noise(u, v, 16, 31) + 0.35f * tile_noise(u, v, 48, 32) - pit,
          0.8f + 0.2f * tile_noise(u, v, 8, 34)};
}

SurfaceTexel wood(float u, float v) {
  const WoodGrain grain = wood_grain(u, v);
  return {0.6f - 0.35f * grain.ring + 0.25f * grain.fine, 0.85f + 0.15f * grain.fine};
}

SurfaceTexel rubber(float u, float v) {
  const float x = fract(16 * u) - 0.5f;
  const float y = fract(16 * v) - 0.5f;
  // Each of the 16 by 16 cells is a round dimple, low within 0.12 of its centre and at full height
  // from 0.3 outwards.
  return {smoothstep((std::sqrt(x * x + y * y) - 0.12f) / 0.18f)};
}

SurfaceTexel frosted(float u, float v) { return {0.6f * tile_noise(u, v, 128, 41) + 0.4f * tile_noise(u, v, 256, 42)}; }

SurfaceTexel water(float u, float v) {
  const auto wave = [](float turns, float phase) { return std::sin(2 * kPiF * turns + phase); };
  // Whole turns per unit of u and v make the waves meet at opposite edges. The amplitudes add up
  // to 0.5, which keeps the height within 0..1.
  return {0.5f + 0.25f * wave(2 * u + 3 * v, 0) + 0.1f * wave(9 * u + 7 * v, 0.4f) + 0.15f * wave(5 * u - 2 * v, 1.3f)};
}

SurfaceTexel brick(float u, float v) {
  const CoursePlace at = brick_place(u, v);
  // A brick is 1/2 wide and 1/4 high, so doubling the side distance measures both in brick heights
  // and makes the mortar equally thick all round.
  const float to_mortar = std::min(2 * at.to_side(), at.to_top_or_foot());
  return {(0.85f + 0.15f * tile_noise(u, v, 48, 81)) * smoothstep((to_mortar - 0.06f) / 0.08f),
          to_mortar < 0.06f ? 1 : 0.85f};
}

SurfaceTexel slate(float u, float v) {
  const auto at = slate_place(u, v);
  if (!at) return kGap;
  // Height grows towards the foot, so each course ends in a step above the next one.
  return {0.3f + 0.6f * at->y + 0.1f * tile_noise(u, v, 64, 91), 0.8f + 0.2f * slate_random(*at)};
}

SurfaceTexel grass(float u, float v) { return {grass_blades(u, v)}; }

SurfaceTexel paving(float u, float v) {
  const float to_joint = paving_joint_distance(paving_place(u, v));
  return {(0.8f + 0.2f * tile_noise(u, v, 32, 72)) * smoothstep((to_joint - 0.02f) / 0.06f),
          to_joint < 0.03f ? 1 : 0.75f + 0.2f * tile_noise(u, v, 8, 73)};
}

SurfaceTexel plaster(float u, float v) {
  return {0.3f * tile_noise(u, v, 64, 102) + 0.5f * tile_noise(u, v, 24, 101) + 0.2f * tile_noise(u, v, 160, 103),
          0.85f + 0.15f * tile_noise(u, v, 12, 104)};
}

SurfaceTexel gravel(float u, float v) {
  const CellularNoise stone = gravel_stones(u, v);
  // The cap at 1 keeps the root from going negative beyond a distance of 0.6, where the dome is
  // flat at 0.
  const float dome = std::sqrt(1 - std::min(stone.f1 / 0.6f, 1.0f));
  return {(0.7f + 0.3f * stone.cell_value) * smoothstep((stone.f2 - stone.f1) / 0.12f) * dome,
          0.75f + 0.2f * stone.cell_value};
}

SurfaceTexel mulch(float u, float v) {
  const CellularNoise chip = mulch_chips(u, v);
  // f2 - f1 falls to 0 on the border between two chips, which sinks the outline of each.
  const float top = (0.5f + 0.4f * chip.cell_value) * smoothstep((chip.f2 - chip.f1) / 0.1f);
  return {top + 0.1f * mulch_streaks(u, v) - 0.05f * chip.f1, 0.95f};
}

SurfaceTexel decking(float u, float v) {
  const auto board = decking_place(u, v);
  if (!board) return kGap;
  // The board is highest along its middle, at 0.6, and falls to about 0.49 beside the gap.
  const float camber = 0.6f * (1 - 0.4f * std::abs(board->across - 0.5f));
  return {camber - 0.15f * board->grain.ring + 0.1f * board->grain.fine + 0.05f * board->random,
          0.7f + 0.2f * board->grain.fine};
}

SurfaceTexel soil(float u, float v) {
  const CellularNoise crumb = soil_crumbs(u, v);
  return {0.5f * (1 - std::min(crumb.f1, 1.0f)) * (0.6f + 0.4f * crumb.cell_value) + 0.3f * soil_grit(u, v)};
}

struct Relief {
  SurfaceTexel (*texel)(float u, float v);
  float normal_strength;
};

/// In the order of `SurfacePreset`.
constexpr Relief kReliefs[]{{brushed, 0.6f}, {tiles, 3},    {concrete, 1.2f}, {wood, 0.5f},
                            {rubber, 2},     {frosted, 1},  {water, 0.8f},    {brick, 2.5f},
                            {slate, 2},      {grass, 1.5f}, {paving, 2.5f},   {plaster, 0.45f},
                            {gravel, 2.5f},  {mulch, 2},    {decking, 1.5f},  {soil, 1.2f}};
// This catches a missing row but not two rows in the wrong order.
static_assert(std::size(kReliefs) == std::size(Words<SurfacePreset>::table));

const Relief& relief_of(SurfacePreset preset) { return kReliefs[std::to_underlying(preset)]; }

}  // namespace

SurfaceTexel surface_texel(SurfacePreset preset, float u, float v) { return relief_of(preset).texel(u, v); }

SurfaceMaps pattern_normal_image(SurfacePreset preset, std::uint32_t size) {
  const std::uint32_t side = pattern_side(size);
  const auto n = static_cast<float>(side);
  // Places run from 0 to (side - 1) / side. The place 1 is left out because it would repeat 0.
  const LookupTable<SurfaceTexel> texels(side, side, [&](std::size_t y, std::size_t x) {
    return surface_texel(preset, static_cast<float>(x) / n, static_cast<float>(y) / n);
  });
  // Wrapping at the edges lets the normals continue across the seam when the image repeats.
  const auto height = [&](std::uint32_t x, std::uint32_t y) { return texels.at(y % side, x % side).height; };
  // Per unit of texture coordinate, so that the normals hardly depend on the size of the image.
  const auto slope = [&](float rise) { return relief_of(preset).normal_strength * (rise * 0.5f * n / 64); };

  const auto normal_pixel = [&](std::uint32_t x, std::uint32_t y) {
    // The left neighbour is x + side - 1 because x - 1 would wrap round as an unsigned number at
    // 0. Only the x slope is negated, since v runs down while green points up.
    const Vec3f normal = normalized_or(
        {-slope(height(x + 1, y) - height(x + side - 1, y)), slope(height(x, y + 1) - height(x, y + side - 1)), 1},
        kZenith);
    return rgba8_from_floats({normal.x * 0.5f + 0.5f, normal.y * 0.5f + 0.5f, normal.z * 0.5f + 0.5f, 1});
  };
  const auto roughness_pixel = [&](std::uint32_t x, std::uint32_t y) {
    return rgba8_from_floats({1, texels.at(y, x).roughness, 1, 1});
  };
  return {paint_pattern(side, normal_pixel), paint_pattern(side, roughness_pixel)};
}

}  // namespace qm
